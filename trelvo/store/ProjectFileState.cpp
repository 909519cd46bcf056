/*
 * Keeps a side table that maps a project's address to a heap record holding what its files store
 * beyond the project's own fields. A lookup creates the record and fills it with the program's
 * sync settings and numbered control entries; FreeProjectFileState releases the buffers the record
 * owns and drops the entry. The mutex guards the table itself, while the contents of a record are
 * used after the lock is released.
 */
#include "trelvo/store/ProjectFileState.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Memory.h"

namespace {

// Deleting a project frees its record, so an address in the map always
// belongs to the project that made the record.
std::mutex gMutex;
std::map<const ProjektInfo*, std::unique_ptr<ProjectFileState>>& States() {
  static std::map<const ProjektInfo*, std::unique_ptr<ProjectFileState>> states;
  return states;
}

void InitTrackState(TrackFileState& t) {
  for (int k = 0; k < kTrackControlStates; ++k) t.tf_ControlStates[k].cs_Words[0] = k;
}

// The record's raw pointers have no destructor behind them, so this has to run before the record
// is erased.
void FreeState(ProjectFileState& s) {
  for (MixerSetupSlot& slot : s.pf_Slots) ClearMixerSetupSlot(&slot);
  delete[] s.pf_NoteText;
  s.pf_NoteText = nullptr;
  s.pf_Tracks.clear();
}

}  // namespace

ProjectSyncRecord ProgramSyncSettings() {
  ProjectSyncRecord r{};
  r.ps_Flags = g_Settings.SyncFlags;
  r.ps_SmpteOffset = g_Settings.SyncSMPTEOffset;
  r.ps_Words704[0] = g_Settings.SyncSMPTEOffsetCorrection;
  r.ps_Bpm = static_cast<SHORT>(g_Settings.SyncBPM);
  r.ps_SmpteType = g_Settings.SyncSMPTEType;
  r.ps_Fx = g_Settings.SyncFX;
  r.ps_Fx2 = g_Settings.SyncFX2;
  r.ps_OutBpm = static_cast<SHORT>(g_Settings.SyncOutBPM);
  r.ps_PreRollFrames = static_cast<SHORT>(g_Settings.SyncPreRollFrames);
  return r;
}

ProjectFileState* GetProjectFileState(ProjektInfo* project) {
  if (!project) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  // The map holds pointers to the records, so a returned record keeps its address when other
  // projects are added.
  std::unique_ptr<ProjectFileState>& e = States()[project];
  if (!e) {
    e = std::make_unique<ProjectFileState>();
    e->pf_Sync = ProgramSyncSettings();
    for (int k = 0; k < kProjectControlStates; ++k) e->pf_ControlStates[k].cs_Words[0] = k;
  }
  return e.get();
}

TrackFileState* GetTrackFileState(ProjektInfo* project, const SampleInfo* track) {
  ProjectFileState* s = GetProjectFileState(project);
  if (!s || !track) return nullptr;
  auto it = s->pf_Tracks.find(track);
  if (it == s->pf_Tracks.end()) {
    // The lock of GetProjectFileState is already released here, so the track records must be
    // reached from one thread at a time.
    it = s->pf_Tracks.emplace(track, TrackFileState{}).first;
    InitTrackState(it->second);
  }
  return &it->second;
}

void FreeProjectFileState(ProjektInfo* project) {
  if (!project) return;
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = States().find(project);
  if (it == States().end()) return;
  if (it->second) FreeState(*it->second);
  States().erase(it);
}

void SetProjectNoteText(ProjektInfo* project, const char* text) {
  ProjectFileState* s = GetProjectFileState(project);
  if (!s) return;
  // The old buffer goes first, so `text` must not point into the record's own note text.
  delete[] s->pf_NoteText;
  s->pf_NoteText = nullptr;
  if (!text || !*text) return;
  size_t n = std::strlen(text);
  s->pf_NoteText = new char[n + 1];
  std::memcpy(s->pf_NoteText, text, n + 1);
}

void ClearMixerSetupSlot(MixerSetupSlot* slot) {
  if (!slot) return;
  // The reset that follows nulls ms_Data, so clearing a slot twice frees its image once.
  if (slot->ms_Data) MyGlobalFree(slot->ms_Data, slot->ms_CompressedBytes, kMixerSlotMemType);
  *slot = MixerSetupSlot{};
}

void (*g_SaveMixerLinks)(ProjektInfo* project) = nullptr;

void SaveMixerLinksForWrite(ProjektInfo* project) {
  if (g_SaveMixerLinks && project) g_SaveMixerLinks(project);
}
