#include "trelvo/arrange/Tracks.h"

#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr DWORD kPairBits = SI_LEFT | SI_RIGHT;

bool IsMonoTrack(const SampleInfo* t) { return t->si_Channels < 2 && !(t->si_Flags & SI_STEREO); }

}  // namespace

SampleInfo* CreateTrackLike(ProjektInfo* project, const SampleInfo* model, LONG index) {
  if (!project) return nullptr;
  SampleParams params{};
  params.sp_Length = 10;
  params.sp_Bits = model ? model->si_Bits : 16;
  params.sp_CreationFlags = SI_RAM | (model ? model->si_Flags & (SI_STEREO | SI_ONE_CHANNEL | SI_MONO) : 0);
  SampleInfo* t = CreateSample(project, &params, nullptr, 1);
  if (!t) return nullptr;
  t->si_Rate = project->pi_Rate;
  t->si_TrackIndex = index;
  if (const TrackEffectBlock* block = GetDefaultTrackEffectBlock()) {
    t->si_Effects = *block;
    t->si_Effects.te_Flags |= 0x40;
    RebuildTrackEffectRuntime(project, &t->si_Effects, 0);
  }
  if (model) std::memcpy(t->si_Displays, model->si_Displays, sizeof t->si_Displays);
  return t;
}

void SetCopiedTrackTakeName(ProjektInfo* project, SampleInfo* track, LONG number) {
  if (!project || !track) return;
  std::string base = project->pi_Name;
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  base += "C";
  BuildTakeFileName(project, base.c_str(), track->si_TakeFile, number, 0, !IsMonoTrack(track));
}

LONG UpdateTrackPairs(ProjektInfo* project) {
  if (!project) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (first && IsMonoTrack(first)) {
    if (project->pi_Mode % 2 == 1)
      if (SampleInfo* t = CreateTrackLike(project, first, project->pi_Mode)) {
        AddListTail(&project->pi_Channels, t, &project->pi_Mode);
        SetTrackDefaultName(project, t, project->pi_Mode - 1, 0);
      }
    LONG i = 0;
    for (SampleInfo* t = first; t; t = NextEntry(t), ++i) t->si_Flags = (t->si_Flags & ~kPairBits) | (i % 2 ? SI_RIGHT : SI_LEFT);
  }
  bool solo = false;
  for (SampleInfo* t = first; t; t = NextEntry(t)) solo |= (t->si_TrackFlags & TF_SOLO) != 0;
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    if (solo && !(t->si_TrackFlags & TF_SOLO))
      t->si_TrackFlags |= TF_SILENCED;
    else
      t->si_TrackFlags &= ~static_cast<DWORD>(TF_SILENCED);
  }
  return project->pi_Mode;
}
