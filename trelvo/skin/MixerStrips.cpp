/*
 * Keeps, for each project, a list of strips holding copies of its tracks' names, volumes and pans
 * in channel-list order, and passes changes on to the mixer window. UpdateMixer refreshes the
 * strips in place while the tracks are the same and in the same order, and otherwise rebuilds the
 * list. Strips refer to tracks by plain pointer, which is also the key for finding one.
 */
#include "trelvo/skin/MixerStrips.h"

#include "trelvo/skin/MixerFx.h"

#include <map>
#include <vector>

#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

std::map<const ProjektInfo*, std::vector<MixerStrip>> gStrips;

void Fill(MixerStrip& s, SampleInfo* t) {
  s.ms_Track = t;
  SafeStrCopy(s.ms_Label, t->si_Name, sizeof s.ms_Label);
  s.ms_Volume = t->si_Volume;
  s.ms_Pan = t->si_Pan;
}

// The pointer goes stale once the project's list is rebuilt or removed, so use it at once.
MixerStrip* StripOf(ProjektInfo* project, SampleInfo* track) {
  auto it = gStrips.find(project);
  if (it == gStrips.end()) return nullptr;
  for (MixerStrip& s : it->second)
    if (s.ms_Track == track) return &s;
  return nullptr;
}

}  // namespace

// Cuts text that is too long and still terminates it: "Bass" into 4 bytes gives "Bas". Null text
// gives an empty string.
void SafeStrCopy(char* buffer, const char* text, size_t size) {
  if (!buffer || size == 0) return;
  size_t i = 0;
  for (; text && text[i] && i + 1 < size; ++i) buffer[i] = text[i];
  buffer[i] = '\0';
}

void RemoveMixerStrips(ProjektInfo* project) {
  gStrips.erase(project);
  RemoveMixerWindowStrips(project);
}

void BuildMixerStrips(ProjektInfo* project) {
  if (!project) return;
  std::vector<MixerStrip>& strips = gStrips[project];
  strips.clear();
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    MixerStrip s{};
    Fill(s, t);
    strips.push_back(s);
  }
  if (GetMixerSurface(project)) BuildMixerWindowStrips(project);
}

void UpdateMixer(ProjektInfo* project) {
  if (!project) return;
  auto it = gStrips.find(project);
  // Equal counts don't settle it: two tracks swapped keep the count, so the pointers are compared
  // in order as well.
  bool same = it != gStrips.end() && static_cast<LONG>(it->second.size()) == project->pi_Mode;
  if (same) {
    size_t i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && same; t = NextEntry(t), ++i)
      same = it->second[i].ms_Track == t;
  }
  if (!same) {
    BuildMixerStrips(project);
    return;
  }
  for (MixerStrip& s : it->second) Fill(s, s.ms_Track);
  UpdateMixerWindow(project);
}

void UpdateStripLabel(ProjektInfo* project, SampleInfo* track) {
  // Volume and pan stay as they were; the destination is refreshed even when the track has no
  // strip.
  if (MixerStrip* s = StripOf(project, track)) SafeStrCopy(s->ms_Label, track->si_Name, sizeof s->ms_Label);
  UpdateStripDestination(project, track);
}

void UpdateMixerStrip(ProjektInfo* project, SampleInfo* track) {
  if (MixerStrip* s = StripOf(project, track)) Fill(*s, track);
  UpdateMixerWindowStrip(project, track);
}

LONG GetMixerStripCount(const ProjektInfo* project) {
  auto it = gStrips.find(project);
  return it == gStrips.end() ? 0 : static_cast<LONG>(it->second.size());
}

// Null for an unknown project or an index outside 0 to count - 1.
const MixerStrip* GetMixerStrip(const ProjektInfo* project, LONG index) {
  auto it = gStrips.find(project);
  if (it == gStrips.end() || index < 0 || index >= static_cast<LONG>(it->second.size())) return nullptr;
  return &it->second[static_cast<size_t>(index)];
}
