/*
 * Turns a text edit decision list into a virtual project. ImportEdl goes over the lines twice: the
 * first pass finds the sample rate and the highest track and opens the sources, storing each one's
 * table number in pi_FileIndex; the second names the tracks and places the objects, looking
 * sources up by that number. The project is created in between, because it needs the track count
 * and rate. Each object line passes through ParseObjectLine, InsertWaveObjects and
 * ApplyObjectFields, which also marks overlaps with its neighbours.
 */
#include "trelvo/store/EdlImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/VipLinks.h"

namespace {

enum : UINT {
  kTextLoadVirtualProject = 21272,
  kTextEdlFilter = 351,
  kTextTooManyTracks = 625,
};

constexpr LONG kMaxEdlBytes = 16 * 1024 * 1024;
// Also the least length of the finished project, as the search for the arrangement's end starts
// from it.
constexpr LONG kInitialLength = 10000;
constexpr LONG kProjectLimit = 0x78000000;
constexpr COLORREF kEdlColour1 = 0xC0C0C0;
constexpr COLORREF kEdlColour2 = 0x804000;
// Object flag word A bits set by the list.
constexpr DWORD kMutedBoth = 0x200080;
constexpr DWORD kFlagField9 = 0x4;
constexpr DWORD kCosineFadeIn = 0x2000000;
constexpr DWORD kCosineFadeOut = 0x4000000;
constexpr DWORD kOverlapped = 0x100;
constexpr DWORD kOverlapNoCrossfade = 0x80000000;

std::string Text(UINT id) {
  char buffer[1024];
  LoadResString(id, buffer, sizeof buffer);
  return buffer;
}

bool StartsWithNoCase(const std::string& line, const char* keyword) {
  const size_t n = std::strlen(keyword);
  return line.size() >= n && host::EqualNoCase(line.substr(0, n).c_str(), keyword);
}

// The lower bound is written as a subtraction because the literal 0x80000000 does not fit a signed
// 32-bit long.
LONG ToLong(long v) {
  return static_cast<LONG>(std::clamp<long>(v, -0x7FFFFFFFL - 1, 0x7FFFFFFFL));
}

// The lines of the list that count: line feeds end them, carriage returns
// are dropped, empty lines and comments are skipped.
std::vector<std::string> ReadLines(HMMIO file, bool* tooLarge) {
  // The whole text is gathered before it is split, so a line that crosses two read blocks stays in
  // one piece.
  std::string text;
  *tooLarge = false;
  char buffer[65536];
  for (;;) {
    LONG got = mmioRead(file, buffer, sizeof buffer);
    if (got <= 0) break;
    // The size is checked before appending, so the text does not grow past the limit. ImportEdl
    // reports such a file as an unknown format.
    if (static_cast<LONGLONG>(text.size()) + got > kMaxEdlBytes) {
      *tooLarge = true;
      return {};
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&] {
    // A comment is recognised by '#' in the first column; a '#' after a blank is kept as an
    // ordinary line.
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n')
      finish();
    else if (c != '\r')
      line.push_back(c);
  }
  // The last line may lack its line feed and would otherwise be lost.
  finish();
  return lines;
}

// The version of a header line (v x 100 + 0.5, truncated), or -1 when the
// line is no header.
LONG HeaderVersion(const std::string& line) {
  static const char* const kHeaders[] = {"D-Vision Audio Project File Format Version", "QUIB EDL File Format Version",
                                         "Vexiotone EDL File Format Version"};
  for (const char* h : kHeaders) {
    if (!StartsWithNoCase(line, h)) continue;
    float v = 0.0f;
    // A header without a readable number counts as version 0, so the user is told of an unknown
    // version, not an unknown format.
    if (std::sscanf(line.c_str() + std::strlen(h), "%f", &v) != 1) v = 0.0f;
    // The half guards against float rounding: 1.3 is stored slightly too small and gives
    // 129.99999, which would truncate to 129 instead of 130.
    const double scaled = static_cast<double>(v) * 100.0 + 0.5;
    // Written as a negation so that a NaN is caught too; the upper bound keeps the cast within a
    // LONG.
    if (!(scaled >= 0.0) || scaled > 1e9) return 0;
    return static_cast<LONG>(scaled);
  }
  return -1;
}

// The fields of an object line.
struct ObjectLine {
  // Counts the fields read, in the order of the line. A field beyond this count still has its
  // default and must not be taken as read.
  int fields = 0;
  long source = 0, track = 0, position = 0, unused = 0, start = 0, end = 0;
  double gain = 0.0;
  long mute = 0, flag9 = 0, fadeIn = 0, curveIn = 0;
  // The text arrays are one larger than the widths in the sscanf formats, leaving room for the
  // terminator.
  char shapeIn[100] = {};
  long fadeOut = 0, curveOut = 0;
  char shapeOut[100] = {};
  char name[256] = {};
};

ObjectLine ParseObjectLine(const std::string& line, LONG version) {
  ObjectLine o;
  const char* s = line.c_str();
  // Before 1.30 the fields are separated by blanks alone, so names in such a list cannot contain
  // any.
  if (version < 130) {
    o.fields = std::sscanf(s, "%ld %ld %ld %ld %ld %ld %lf %ld %ld %ld %ld %99s %ld %ld %99s %255s", &o.source,
                           &o.track, &o.position, &o.unused, &o.start, &o.end, &o.gain, &o.mute, &o.flag9, &o.fadeIn,
                           &o.curveIn, o.shapeIn, &o.fadeOut, &o.curveOut, o.shapeOut, o.name);
    return o;
  }
  o.fields = std::sscanf(s, "%ld %ld %ld %ld %ld %ld %lf %ld %ld %ld %ld", &o.source, &o.track, &o.position,
                         &o.unused, &o.start, &o.end, &o.gain, &o.mute, &o.flag9, &o.fadeIn, &o.curveIn);
  // The columns behind are looked at only when all eleven leading numbers were read. A complete
  // line then counts 11 + 1 + 2 + 1 + 1 = 16 fields, the same as in the old layout.
  if (o.fields < 11) return o;
  // Names between quotes may hold blanks: they and the fade-out numbers
  // stand in fixed columns, each taken only where the line reaches it.
  const size_t length = line.size();
  // The length test comes first so that the offset stays inside the string. An empty name between
  // quotes counts as read; a missing opening quote ends the parsing.
  if (length <= 96 || ReadQuotedText(s + 96, o.shapeIn, sizeof o.shapeIn) == 0) return o;
  ++o.fields;
  if (length <= 129 || std::sscanf(s + 129, "%ld %ld", &o.fadeOut, &o.curveOut) != 2) return o;
  o.fields += 2;
  if (length <= 148 || ReadQuotedText(s + 148, o.shapeOut, sizeof o.shapeOut) == 0) return o;
  ++o.fields;
  if (length <= 181 || ReadQuotedText(s + 181, o.name, sizeof o.name) == 0) return o;
  ++o.fields;
  return o;
}

// Relies on ImportEdl resetting every pi_FileIndex to -1 first; numbers from an earlier import
// would otherwise match the wrong project.
ProjektInfo* SourceByNumber(LONG number) {
  if (!g_GlobalInfo) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (p->pi_FileIndex == number) return p;
  return nullptr;
}

// Marks `later` when `earlier` reaches into it: 0x100, and 0x80000000 too
// unless the two meet as a crossfade (earlier's fade-out equal to later's
// fade-in, ending exactly that far into it).
void MarkOverlap(PlayListEntry* earlier, PlayListEntry* later) {
  // Objects that merely touch do not overlap. A null neighbour, at either end of the track, is
  // accepted.
  if (!earlier || !later || earlier->ple_EndZeit <= later->ple_StartZeit) return;
  later->ple_Flags |= kOverlapped;
  // An object ending at 1000 with a fade-out of 200 and one starting at 800 with a fade-in of 200
  // form a crossfade, as 800 + 200 is 1000. With a fade-in of 100 the second flag is set as well.
  const bool crossfade = earlier->ple_FadeOutLength == later->ple_FadeInLength &&
                         static_cast<LONGLONG>(earlier->ple_EndZeit) ==
                             static_cast<LONGLONG>(later->ple_StartZeit) + later->ple_FadeInLength;
  if (!crossfade) later->ple_Flags |= kOverlapNoCrossfade;
}

void ApplyObjectFields(PlayListEntry* o, const ObjectLine& f) {
  if (f.fields >= 7) {
    // The gain is in decibels, with 65535 for 0 dB: -6 gives 32845. Below -95 the object is
    // silent; above that the clamp keeps at least 1 and stays within a LONG.
    if (f.gain >= -95.0) {
      double volume = std::pow(10.0, f.gain / 20.0) * 65535.0;
      volume = std::clamp(volume, 1.0, 2147418112.0);
      o->ple_Volume = static_cast<LONG>(volume);
    } else {
      o->ple_Volume = 0;
    }
  }
  if (f.fields >= 8 && f.mute) o->ple_Flags |= kMutedBoth;
  if (f.fields >= 9 && f.flag9) o->ple_Flags |= kFlagField9;
  // Fades, shapes and name are taken together or not at all; a shorter line keeps what
  // InsertWaveObjects set.
  if (f.fields < 16) return;
  LONG in = std::max<LONG>(ToLong(f.fadeIn), 0), out = std::max<LONG>(ToLong(f.fadeOut), 0);
  // 64-bit values keep the sums with the fade lengths from overflowing.
  const LONGLONG start = o->ple_StartZeit, end = o->ple_EndZeit;
  // Fades that would cross are both set to half the object: in an object of 1000, fades of 700 and
  // 500 become 500 each.
  if (start + in > end - out) in = out = static_cast<LONG>((end - start) / 2);
  o->ple_FadeInLength = in;
  o->ple_FadeOutLength = out;
  o->ple_FadeInShape = static_cast<SHORT>(std::clamp<long>(f.curveIn, -200, 200));
  o->ple_FadeOutShape = static_cast<SHORT>(std::clamp<long>(f.curveOut, -200, 200));
  // Of the shape names only "*default2" has an effect; with others the flag is left as it is.
  if (!host::EqualNoCase(f.shapeIn, "*default") && host::EqualNoCase(f.shapeIn, "*default2"))
    o->ple_Flags |= kCosineFadeIn;
  if (!host::EqualNoCase(f.shapeOut, "*default") && host::EqualNoCase(f.shapeOut, "*default2"))
    o->ple_Flags |= kCosineFadeOut;
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  // Both neighbours are tested, since the new object may stand between two others. The fade
  // lengths must be set by now, because MarkOverlap compares them.
  MarkOverlap(PrevEntry(o), o);
  MarkOverlap(o, NextEntry(o));
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, f.name);
}

}  // namespace

// Returns how far the line was used, closing quote included, so the caller can read on from there:
// for 1 "Bass" x the buffer gets Bass and the result is 8. It is 0 without an opening quote, and
// the buffer is then empty. Without a closing quote the text runs to the end of the line. Text too
// long for the buffer is cut, but the result still covers all of it.
LONG ReadQuotedText(const char* line, char* buffer, LONG size) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (!line) return 0;
  const char* open = std::strchr(line, '"');
  if (!open) return 0;
  const char* close = std::strchr(open + 1, '"');
  const char* end = close ? close : open + 1 + std::strlen(open + 1);
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(static_cast<size_t>(end - open - 1), static_cast<size_t>(size - 1));
    std::memcpy(buffer, open + 1, n);
    buffer[n] = '\0';
  }
  return static_cast<LONG>((close ? close + 1 : end) - line);
}

int ImportEdl(HMMIO file, const char* name, const char* path, int show) {
  EnsureProjectFileStrings();
  (void)path;
  if (!file) return 1;
  bool tooLarge = false;
  const std::vector<std::string> lines = ReadLines(file, &tooLarge);
  // 1.
  if (g_GlobalInfo)
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) p->pi_FileIndex = -1;
  // 2. The header, the rate, the highest track and the sources.
  const LONG version = lines.empty() || tooLarge ? -1 : HeaderVersion(lines[0]);
  // An empty list and one that is too large also end up here, through the -1.
  if (version < 0) {
    MessageBoxText("Unknown EDL-Format", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  if (version < 100) {
    MessageBoxText("Unknown EDL-Version", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  LONG rate = 0;
  bool haveRate = false;
  long highestTrack = 0;
  bool inSources = false;
  LONG sourceNumber = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Tested before the source table, because a Track line is what ends the table; until then each
    // line counts as a source.
    if (StartsWithNoCase(line, "Track")) {
      inSources = false;
      long n = 0;
      if (std::sscanf(line.c_str() + 5, "%ld", &n) == 1) highestTrack = std::max(highestTrack, n);
    } else if (inSources) {
      // Counted before the file is opened, so a source that fails keeps its number and the
      // following ones still match the object lines.
      ++sourceNumber;
      char source[MAX_PATH];
      ReadQuotedText(line.c_str(), source, sizeof source);
      if (source[0])
        if (ProjektInfo* p = OpenMediaFile(source, show, 1, nullptr, nullptr, 0))
          if (p->pi_Type == PROJECT_WAVE) p->pi_FileIndex = sourceNumber;
    } else if (StartsWithNoCase(line, "Sample Rate:")) {
      long r = 0;
      if (std::sscanf(line.c_str() + 12, "%ld", &r) == 1 && r > 0 && r <= 1000000) {
        rate = static_cast<LONG>(r);
        haveRate = true;
      }
    } else if (StartsWithNoCase(line, "Source Table Entries:")) {
      inSources = true;
    }
  }
  // 3.
  if (highestTrack < 1 || !haveRate) return 1;
  if (highestTrack > kMaxVipTracks) {
    MessageBoxText(host::Format(Text(kTextTooManyTracks).c_str(), kMaxVipTracks).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  // 4. The virtual project.
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = static_cast<LONG>(highestTrack);
  p.pp_Rate = rate;
  p.pp_Sample.sp_Length = kInitialLength;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM;
  p.pp_TemplateIndex = 9;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  GetFileNamePart(name ? name : "", p.pp_Name);
  SetExtVIP(p.pp_Name, 1);
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, g_Settings.VipDirectory);
  ProjektInfo* vip = CreateProjekt(&p);
  if (!vip) return 1;
  if (show) {
    CreateProjectWindow(vip);
    ShowProjectWindow(vip, 1);
  }
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
  vip->pi_DrawMode = 0;
  MarkActiveDisplay(vip);
  ResetProjectView(vip);
  LONG arrangementEnd = kInitialLength;
  // 5. The tracks and their objects.
  SampleInfo* track = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWithNoCase(line, "Track")) {
      // Cleared first, so that after a track line with an unusable number the objects below it are
      // skipped and do not go to the previous track.
      track = nullptr;
      long n = 0;
      if (std::sscanf(line.c_str() + 5, "%ld", &n) != 1 || n < 1 || n > vip->pi_Mode) continue;
      track = ChannelAt(vip, static_cast<LONG>(n - 1));
      if (!track) continue;
      char trackName[256];
      const LONG used = ReadQuotedText(line.c_str(), trackName, sizeof trackName);
      if (used > 0) host::CopyBounded(track->si_Name, sizeof track->si_Name, trackName);
      // From 1.30 on, two pairs of word and number follow the name. The first number sets bit 0x4,
      // the second 0x1; both bits stay as they were unless all four items are read.
      if (version >= 130 && used > 0) {
        char word1[100], word2[100];
        int flag1 = 0, flag2 = 0;
        if (std::sscanf(line.c_str() + used, "%99s %d %99s %d", word1, &flag1, word2, &flag2) == 4) {
          track->si_TrackFlags = (track->si_TrackFlags & ~0x5u) | (flag1 ? 0x4u : 0u) | (flag2 ? 0x1u : 0u);
        }
      }
      continue;
    }
    if (StartsWithNoCase(line, "Gain")) {
      track = nullptr;
      continue;
    }
    // Skips everything outside a track block, including the header fields and the source table
    // that the first pass has dealt with.
    if (!track) continue;
    const ObjectLine f = ParseObjectLine(line, version);
    // Six fields reach up to the end of the range, the least an object needs.
    if (f.fields < 6) continue;
    ProjektInfo* source = SourceByNumber(ToLong(f.source));
    if (!source || f.track < 1 || f.track > vip->pi_Mode) continue;
    // The range taken must lie in the source, and the object in the project.
    const LONG start = std::clamp<LONG>(ToLong(f.start), 0, source->pi_Length);
    // In a source of 5000 samples, a range from 4000 to 9000 becomes 4000 to 5000. A range wholly
    // outside becomes empty and is skipped below.
    const LONG end = std::clamp<LONG>(ToLong(f.end), 0, source->pi_Length);
    const LONG position = ToLong(f.position);
    if (start >= end || position < 0 || static_cast<LONGLONG>(position) + (end - start) > kProjectLimit) continue;
    // InsertWaveObjects gets neither source nor range as an argument; both are handed over through
    // the current wave project and its range, so they must be set before each call.
    g_GlobalInfo->gi_CurrentWaveProject = source;
    source->pi_RangeInfo.ri_Left = start;
    source->pi_RangeInfo.ri_Right = end;
    source->pi_SelectedRange = nullptr;
    PlayListEntry* o = InsertWaveObjects(vip, position, static_cast<LONG>(f.track - 1), kEdlColour1, kEdlColour2, 0, "",
                                         show, nullptr, 1);
    if (!o) continue;
    arrangementEnd = std::max(arrangementEnd, o->ple_EndZeit);
    ApplyObjectFields(o, f);
  }
  // 6.
  vip->pi_Length = std::clamp<LONG>(arrangementEnd, 0, kProjectLimit);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) {
    // Carries the track flags into the effect flags: track bit 0x1 becomes 0x2, while 0x4 keeps
    // its value.
    DWORD& fx = t->si_Effects.te_Flags;
    fx = (fx & ~0x6u) | ((t->si_TrackFlags & 0x1) ? 0x2u : 0u) | ((t->si_TrackFlags & 0x4) ? 0x4u : 0u);
  }
  MarkActiveDisplay(vip);
  // Repeated after the import because the project's length has been set anew.
  ResetProjectView(vip);
  RedrawProject(vip);
  return 1;
}

int ImportEdlCommand() {
  char folder[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.VipDirectory);
  char fileName[MAX_PATH] = "*.edl";
  if (!FileOpenDialog(kTextLoadVirtualProject, folder, fileName, kTextEdlFilter)) return 0;
  char path[MAX_PATH];
  // The full path comes from g_SharedPath, not from the folder and file name given to the dialog.
  host::CopyBounded(path, sizeof path, g_SharedPath);
  SetExtEDL(path, 0);
  HMMIO file = MyMmioOpen(path, MMIO_READ, 1);
  if (!file) return 1;
  char name[MAX_PATH];
  GetFileNamePart(path, name);
  ImportEdl(file, name, path);
  // ImportEdl leaves the file open on every path, so closing it is up to this caller.
  MyMmioClose(file);
  return 1;
}
