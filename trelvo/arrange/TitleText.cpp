/*
 * Composes the window title of a project from its file name, the format of its first channel or
 * track, its rate, length and change state. BuildProjectTitleText chooses the layout by project
 * type and returns an empty string while the channel list is empty; DocumentTitleText then falls
 * back to the plain name. Only wave titles include the memory text.
 */
#include "trelvo/arrange/TitleText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The const_cast only satisfies the list helper; the list is read, not changed. The count is
// 64-bit so that it fits the memory product.
LONGLONG RecordCount(const ProjektInfo* p) {
  LONGLONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels)); t; t = NextEntry(t)) ++n;
  return n;
}

// Scans all objects of all tracks, as no order is assumed. Returns 0 without objects, and the
// title then uses pi_Length.
LONG LastObjectEnd(const ProjektInfo* p) {
  LONG end = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels)); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
  return end;
}

// The file-name part of the project's file; a wave project's takes the
// project's own extension (that of its name) unless the name-without-
// extension bit is set.
std::string TitleFileName(ProjektInfo* p) {
  const char* path = GetProjectFileName(p);
  std::string name = path && *path ? path : p->pi_Name;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (p->pi_Type == PROJECT_WAVE && !(p->pi_Flags & kNameWithoutExtensionBit)) {
    const char* own = std::strrchr(p->pi_Name, '.');
    // A last dot that is followed by a separator belongs to a folder name, so such a name has no
    // extension to pass on.
    if (own && !std::strpbrk(own, "/\\")) {
      const size_t dot = name.find_last_of('.');
      // Replaces the file's extension or appends one: file "take.tmp" in a project named
      // "take.wav" is shown as "take.wav".
      name = (dot == std::string::npos ? name : name.substr(0, dot)) + own;
    }
  }
  return name;
}

}  // namespace

std::string ProjectMemoryText(const ProjektInfo* p) {
  if (!p) return std::string();
  const SampleInfo* first = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels));
  if (!first) return std::string();
  // The cast comes first so that the whole product runs in 64 bits: 2 channels x 2 bytes x 1
  // record x 2646000 samples gives 10584000. A negative length counts as 0.
  const LONGLONG bytes = static_cast<LONGLONG>(std::max<LONG>(1, first->si_Channels)) * first->si_BytesPerSample *
                         RecordCount(p) * std::max<LONG>(0, p->pi_Length);
  char text[64];
  FormatSampleCount64(bytes, text);
  return text;
}

std::string BuildProjectTitleText(ProjektInfo* p) {
  if (!p) return std::string();
  const SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return std::string();
  const char* modified = p->pi_Changes ? " *" : "";
  const std::string fileName = TitleFileName(p);
  const char* name = fileName.c_str();
  char buffer[1024];
  char length[64];
  if (p->pi_Type == PROJECT_WAVE) {
    // The stereo bit takes precedence over the channel count; without it, anything but one channel
    // per record reads "L & R".
    const char* channels = (p->pi_Flags & kStereoFormatBit) ? "Stereo" : (first->si_Channels == 1 ? "Mono" : "L & R");
    FormatPosition(p, p->pi_Length, length, TFF_DURATION, 1);
    const std::string memory = ProjectMemoryText(p);
    // Float samples say so whatever their bits field holds; 24-bit ones are
    // 24-bit samples in their files.
    if (first->si_Bits > 16 && first->si_Bits != 24)
      std::snprintf(buffer, sizeof buffer, "%s  %s 32 Bit (Float) %ld Hz L: %s M: %s%s", name, channels,
                    static_cast<long>(p->pi_Rate), length, memory.c_str(), modified);
    else
      std::snprintf(buffer, sizeof buffer, "%s  %s %ld Bit %ld Hz L: %s M: %s%s", name, channels,
                    static_cast<long>(first->si_Bits), static_cast<long>(p->pi_Rate), length, memory.c_str(),
                    modified);
    // Appended outside the buffer, so a name long enough to be cut by snprintf cannot push the
    // suffix out.
    return std::string(buffer) + " - destructive";
  }
  if (p->pi_Type == PROJECT_VIP) {
    const char* channels = first->si_Channels == 2 ? "" : (first->si_Channels == 1 ? "Mono" : "L & R");
    const LONG last = LastObjectEnd(p);
    FormatPosition(p, last > 0 ? last : p->pi_Length, length, TFF_DURATION, 1);
    std::snprintf(buffer, sizeof buffer, "%s  %s %ld Hz L: %s%s", name, channels, static_cast<long>(p->pi_Rate), length,
                  modified);
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, " %s ", p->pi_Name);
  return buffer;
}

std::string DocumentTitleText(ProjektInfo* p) {
  if (!p) return std::string();
  std::string title = BuildProjectTitleText(p);
  return title.empty() ? std::string(p->pi_Name) : title;
}
