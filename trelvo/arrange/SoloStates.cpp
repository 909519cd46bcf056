/*
 * Derives the silenced bit of each track from the solo bits in two passes, since only a full first
 * pass can tell whether a track is solo.
 */
#include "trelvo/arrange/SoloStates.h"

#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {
constexpr DWORD kSolo = 0x4;
constexpr DWORD kSilencedBySolo = 0x10;
}  // namespace

void UpdateTrackSoloStates(ProjektInfo* project) {
  if (!project) return;
  bool anySolo = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    t->si_TrackFlags &= ~kSilencedBySolo;
    if (t->si_TrackFlags & kSolo) anySolo = true;
  }
  // Without a solo track the cleared bits are already the result.
  if (!anySolo) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (!(t->si_TrackFlags & kSolo)) t->si_TrackFlags |= kSilencedBySolo;
}
