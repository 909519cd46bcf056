#include "trelvo/store/ProjektInfo.h"

#include <cstring>
#include <ctime>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/arrange/ProjectTypes.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/WavMetadata.h"

namespace {

constexpr const char* kSourceName = "PROJEKT";
constexpr LONG kProjectClass = 7;
constexpr LONG kDisplayBufferClass = 12;

char gProjectFileName[MAX_PATH];

bool IsHardDiskKind(DWORD creationFlags) { return (creationFlags & SI_FILE) != 0; }

void InitProjectLists(ProjektInfo* p) {
  InitList(&p->pi_Channels, &p->pi_Mode);
  InitList(&p->pi_Ranges, &p->pi_RangeCount);
  InitList(&p->pi_List3, &p->pi_List3Count);
  InitList(&p->pi_Markers, &p->pi_MarkerCount);
  InitList(&p->pi_UndoSnapshots, &p->pi_UndoSnapshotCount);
  InitList(&p->pi_UndoSteps, &p->pi_UndoStepCount);
  InitList(&p->pi_MixerChannels, &p->pi_MixerChannelCount);
  AddListTail(&p->pi_MixerChannels, &p->pi_Master, &p->pi_MixerChannelCount);
}

// Builds the overview chain of a wave channel: level 1 (1/128) and level 2
// (1/16384), with the rules for existing overview files.
bool CreateOverviews(ProjektInfo* project, SampleInfo* si, const SampleParams& channel, LONG index,
                     const ProjectParams& params) {
  DWORD kind = channel.sp_CreationFlags & SI_STORAGE_MASK;
  if (kind == 0) return true;
  char overviewName[MAX_PATH];
  MakeOverviewFileName(project->pi_Folder, project->pi_Name, index, overviewName, project->pi_Flags);
  SampleParams first = channel;
  first.sp_Length = channel.sp_Length / kOverviewFactor;
  first.sp_CreationFlags &= ~static_cast<DWORD>(SI_WAV_FILE | 0x7F000000 | SI_FOREIGN_SOURCE);
  first.sp_SourceName[0] = '\0';
  first.sp_Reader = nullptr;
  first.sp_ReaderKind = 0;
  SampleParams second = first;
  second.sp_Length = channel.sp_Length / (kOverviewFactor * kOverviewFactor);
  second.sp_CreationFlags = (second.sp_CreationFlags & ~static_cast<DWORD>(SI_STORAGE_MASK)) | 1;

  bool buildNow = false;
  bool leaveToPeakThread = false;
  SampleInfo* level1 = nullptr;
  if (kind == 6) {
    if (CheckOverviewFile(si, overviewName)) {
      level1 = CreateSample(project, &first, overviewName, 1);
      // A file of the right size whose values do not fit the samples is
      // built again.
      if (level1 && !OverviewMatchesSamples(si, level1)) {
        DeleteSample(nullptr, level1);
        level1 = nullptr;
      }
    }
    if (!level1) {
      // A fresh overview file; short channels are built at once.
      first.sp_CreationFlags = (first.sp_CreationFlags & ~static_cast<DWORD>(SI_STORAGE_MASK)) | 2;
      level1 = CreateSample(project, &first, overviewName, 1);
      project->pi_Status |= PS_OVERVIEW_INCOMPLETE;
      if (si->si_Length < kForegroundOverviewLimit + 1)
        buildNow = true;
      else
        leaveToPeakThread = true;
    }
  } else {
    level1 = CreateSample(project, &first, overviewName, 1);
  }
  if (!level1) return false;
  SampleInfo* level2 = CreateSample(project, &second, nullptr, 1);
  if (!level2) {
    DeleteSample(project, level1);
    return false;
  }
  level1->si_Rate = level2->si_Rate = si->si_Rate;
  si->si_Level = 0;
  level1->si_Level = 1;
  level2->si_Level = 2;
  si->si_Overview = level1;
  level1->si_Overview = level2;
  if (buildNow) {
    BuildSubSample(si, 0, si->si_Length, 0, nullptr);
    project->pi_Status &= ~static_cast<DWORD>(PS_OVERVIEW_INCOMPLETE);
  }
  if (leaveToPeakThread) {
    bool mp3 = (project->pi_Flags & SI_MP3_SOURCE) != 0;
    if (!(g_Settings.Mp3Overview && mp3)) RequestPeakCalculation(project, si);
  } else {
    BuildSubSample(level1, 0, level1->si_Length, 0, nullptr);
  }
  if (params.pp_Sample.sp_CreationFlags & SI_FOREIGN_SOURCE) {
    if (si->si_Extension) host::CopyBounded(project->pi_FileExt, sizeof project->pi_FileExt,
                                            FindExtension(si->si_Extension->sf_Name));
  }
  return true;
}

void FreeDisplayBuffers(ProjektInfo* p) {
  for (int d = 0; d < 3; ++d)
    for (int b = 0; b < 2; ++b)
      if (p->pi_DisplayBuffers[d][b]) {
        MyGlobalFree(p->pi_DisplayBuffers[d][b], p->pi_DisplayBufferBytes[d][b], kDisplayBufferClass);
        p->pi_DisplayBuffers[d][b] = nullptr;
      }
}

}  // namespace

ProjektInfo* CreateProjekt(ProjectParams* params) {
  if (!params || !g_GlobalInfo) return nullptr;
  DWORD creation = params->pp_Sample.sp_CreationFlags;
  const bool wave = params->pp_Kind == PROJECT_WAVE;
  // 1. An open hard-disk project of the same name and folder is the project.
  if (IsHardDiskKind(creation)) {
    if (ProjektInfo* open = FindOpenWaveProject(params)) return open;
  }
  // 2. A new hard-disk project needs room on its drive.
  if (wave && (creation & SI_STORAGE_MASK) == 2 && !(creation & (SI_CREATE_EXISTING | SI_MAY_EXIST))) {
    int space = CheckDiskSpace(nullptr, params, 0, 1);
    // Choosing another place needs the file dialog, which the project
    // creation cannot show itself: it gives up like a cancelled dialog.
    if (space == 0 || space == 2) return nullptr;
  }
  // 3. The record with its start values.
  auto* p = static_cast<ProjektInfo*>(MyGlobalAlloc(sizeof(ProjektInfo), kProjectClass, 0));
  if (!p) {
    InternalFailure("No memory in CreateProjekt", kSourceName, __LINE__);
    return nullptr;
  }
  InitProjectLists(p);
  p->pi_MinusOne[0] = p->pi_MinusOne[1] = -1;
  p->pi_One1 = p->pi_One2 = p->pi_One3 = p->pi_One4 = 1;
  p->pi_PlayDeviceMode = 1;
  p->pi_UndoState = p->pi_UndoType = 0;
  p->pi_Displays = 1;
  p->pi_CurrentDisplay = 0;
  p->pi_Beats = 4;
  p->pi_BeatUnit = 4;
  p->pi_TimeFormat = 1;
  p->pi_Value24 = 24;
  p->pi_Factor = 1.0;
  p->pi_FileIndex = -1;
  p->pi_ModeValue = wave ? 3 : 1;
  p->pi_Type = params->pp_Kind;
  p->pi_Rate = params->pp_Rate;
  p->pi_Tempo = params->pp_Tempo == 0.0 ? 120.0 : params->pp_Tempo;
  p->pi_Resolution = params->pp_Resolution == 0 ? 384 : params->pp_Resolution;
  p->pi_ParamValue = params->pp_Value;
  for (int d = 0; d < 3; ++d) {
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = params->pp_Channels;
  }
  p->pi_BytesPerSample = BytesForBitResolution(params->pp_Sample.sp_Bits);
  p->pi_Created = p->pi_Modified = static_cast<DWORD>(std::time(nullptr));
  p->pi_Master.mc_Device = g_Settings.PlayDevice;
  for (float& v : p->pi_Master.mc_FftCurve) v = 1.0f;
  // 4. Flags and status.
  if (EndsWithNoCase(params->pp_Sample.sp_SourceName, ".MP3") || EndsWithNoCase(params->pp_Sample.sp_SourceName, ".HMP"))
    creation |= 0xA0000000;
  p->pi_Edited = (creation & SI_CREATE_EXISTING) ? 0 : 1;
  p->pi_Flags = creation & ~static_cast<DWORD>(SI_CREATE_EXISTING);
  p->pi_Status = (params->pp_Options & 0x4) ? (PS_READ_ONLY | PS_READ_ONLY_SOURCE) : 0;
  // 5. Folder and name.
  host::CopyBounded(p->pi_Folder, sizeof p->pi_Folder, params->pp_Folder);
  host::CopyBounded(p->pi_Name, sizeof p->pi_Name, params->pp_Name);
  if (EndsWithNoCase(p->pi_Name, "HMP")) SetExtMP3(p->pi_Name, 1);
  // 6. Into the root's lists.
  SampleParams channel = params->pp_Sample;
  channel.sp_CreationFlags = creation;
  LONG channelCount = params->pp_Channels > 0 ? params->pp_Channels : 1;
  if (wave) {
    p->pi_SamplesPerBeat = p->pi_Rate * 60.0 / p->pi_Tempo;
    AddListTail(&g_GlobalInfo->gi_WaveProjects, p, &g_GlobalInfo->gi_WaveProjectCount);
    if (IsHardDiskKind(creation) && EndsWithNoCase(p->pi_Name, "wav")) SetExtHDP(p->pi_Name, 1);
    const char* ext = (creation & SI_RAM) ? ".RAP" : (creation & 0x8) ? ".MID" : ".WAV";
    host::CopyBounded(p->pi_FileExt, sizeof p->pi_FileExt, ext);
    if (creation & SI_FOREIGN_SOURCE) p->pi_Status |= PS_READ_ONLY | PS_READ_ONLY_SOURCE;
    if (p->pi_Status & PS_READ_ONLY) channel.sp_FlagsWord |= 0x1;
  } else {
    if (params->pp_Options & 0x2) p->pi_Status |= PS_STANDS_FOR_WAVE;
    AddListTail(&g_GlobalInfo->gi_Vips, p, &g_GlobalInfo->gi_VipCount);
    if (params->pp_TemplateIndex >= 0 && params->pp_TemplateIndex < kProjectTypeCount)
      p->pi_Template = &g_ProjectTypeTable[params->pp_TemplateIndex];
    p->pi_TemplateIndex = params->pp_TemplateIndex;
    channel.sp_Length = 10;
    host::CopyBounded(p->pi_FileExt, sizeof p->pi_FileExt, ".VIP");
  }
  // 7. The channels or tracks.
  bool failed = false;
  for (LONG i = 0; i < channelCount; ++i) {
    char name[MAX_PATH];
    MakeSampleFileName(p->pi_Folder, p->pi_Name, i, name, p->pi_Flags, channelCount, nullptr,
                       channelCount == 1 ? params->pp_Sample.sp_SourceName : nullptr);
    SampleParams track = channel;
    if (!wave) track.sp_CreationFlags = TrackFlagsForType(params->pp_TemplateIndex, i);
    SampleInfo* si = CreateSample(p, &track, name, 1);
    if (!si) {
      failed = true;
      break;
    }
    AddListTail(&p->pi_Channels, si, &p->pi_Mode);
    si->si_Rate = p->pi_Rate;
    if (si->si_TrackFlags & TF_READ_ONLY) {
      p->pi_Status |= PS_READ_ONLY;
      channel.sp_FlagsWord |= 0x1;
    }
    if (!wave) si->si_Pan = TrackPanForType(params->pp_TemplateIndex, i);
    SetTrackDefaultName(p, si, i, 0);
    if (wave && !CreateOverviews(p, si, track, i, *params)) {
      failed = true;
      break;
    }
  }
  if (failed) {
    DeleteProjekt(p);
    return nullptr;
  }
  // 8. After the channels.
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (wave) {
    if (!(params->pp_Options & 0x1) && !(p->pi_Options & PO_PEAKS_REQUESTED))
      p->pi_Status &= ~static_cast<DWORD>(PS_OVERVIEW_INCOMPLETE);
    if (first) p->pi_Length = static_cast<LONG>(first->si_Length / (first->si_Channels > 0 ? first->si_Channels : 1));
    if (first) {
      first->si_Effects.te_Reverb.rs_Build1 = 20.0f;
      first->si_Effects.te_Reverb.rs_Build2 = 1500.0f;
      first->si_Effects.te_Reverb.rs_Damping = 0.75f;
    }
  } else {
    ResetProjectMixer(p);
    // Every VIP plays its output through the master chain.
    InitMasterFXChain(p);
    LONG length = params->pp_Sample.sp_Length;
    p->pi_Length = length < 0 ? 0 : (length > 0x78000000 ? 0x78000000 : length);
    LONG i = 0;
    for (SampleInfo* t = first; t; t = NextEntry(t), ++i)
      if (params->pp_ActiveTracks > 0 && i >= params->pp_ActiveTracks) t->si_TrackFlags |= 0x1;
  }
  p->pi_Text1[0] = p->pi_Text2[0] = '\0';
  // A new hard-disk project has its files on disk at once.
  if (wave && (creation & SI_STORAGE_MASK) == 2 && !(creation & SI_CREATE_EXISTING)) SaveProject(p, 0, 0, 1, 0);
  p->pi_FileIndex = -1;
  return p;
}

int DeleteProjekt(ProjektInfo* project) {
  if (!project) {
    InternalFailure("No PI in DeleteProjekt", kSourceName, __LINE__);
    return 0;
  }
  GlobalInfo* root = g_GlobalInfo;
  // The engine lets go of the project first: no refill may still read it.
  ForgetProjectInPlayUnits(project);
  FreeProjectMixerState(project);
  if (root && root->gi_CurrentWaveProject == project) root->gi_CurrentWaveProject = nullptr;
  // A VIP that stands for a wave project gives it its markers and ranges
  // back (undo snapshots, which are in no list, do not).
  const bool standsForWave = project->pi_Type == PROJECT_VIP && (project->pi_Status & PS_STANDS_FOR_WAVE) &&
                             IsValidVip(project) && GetVipWaveProject(project);
  if (standsForWave) UnlinkVipFromWaveProject(project);
  // 3. Mark everything as being deleted.
  project->pi_Options |= PO_BEING_DELETED;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    si->si_Flags2 |= SF2_BEING_DELETED;
  // The peak thread leaves the project and its queued requests go.
  CancelPeakCalculation(project);
  // 4. The cache, its busy bit and an object editor let go of it.
  ReleaseProjectServices(project, 1);
  // Record data still waiting for its channels goes to disk first.
  if (project->pi_Type == PROJECT_WAVE) ReleaseWaveProjectCache(project);
  if (project == GetCachedProject()) SetCachedProject(nullptr);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  const bool deleteFiles = project->pi_Type == PROJECT_WAVE && (project->pi_Options & PO_DELETE_FILES) && first &&
                           (first->si_Flags & SI_FILE);
  char overviewPath[MAX_PATH];
  MakePath(project->pi_Folder, project->pi_Name, overviewPath);
  SetExtHM0(overviewPath, static_cast<LONG>(project->pi_Flags));
  // 5. The channels with their overview chains.
  while (ListNode* n = RemoveListHead(&project->pi_Channels, &project->pi_Mode))
    DeleteOneSample(project, static_cast<SampleInfo*>(n));
  // 6. Ranges, markers, the third list and the undo snapshots.
  FreePlayListEntries(&project->pi_Ranges, &project->pi_RangeCount);
  FreePlayListEntries(&project->pi_Markers, &project->pi_MarkerCount);
  FreePlayListEntries(&project->pi_List3, &project->pi_List3Count);
  while (ListNode* n = RemoveListHead(&project->pi_UndoSnapshots, &project->pi_UndoSnapshotCount))
    DeleteProjekt(static_cast<ProjektInfo*>(n));
  // 7. Out of the root's list; a wave project frees its undo steps.
  // (Undo snapshots are project records that are in no root list.)
  if (root) {
    if (IsValidWaveProject(project))
      RemoveListEntry(project, &root->gi_WaveProjectCount);
    else if (IsValidVip(project))
      RemoveListEntry(project, &root->gi_VipCount);
  }
  // Undo copies are projects of their own: they are closed with their files.
  if (project->pi_Type == PROJECT_WAVE) FreeWaveUndoSteps(project);
  FreePlayListEntries(&project->pi_UndoSteps, &project->pi_UndoStepCount);
  // 8. Its companion and temporary files.
  if (standsForWave) ReleaseVipFiles(project);
  // 9. Owned objects.
  if (project->pi_Effect) project->pi_Effect->CloseEffect();
  project->pi_Effect = nullptr;
  FreeDisplayBuffers(project);
  FreeMetadataTexts(project);
  FreeMixerChannelChains(&project->pi_Master);
  DestroyFilterGraph(&project->pi_Master.mc_DxPre, 1);
  DestroyFilterGraph(&project->pi_Master.mc_DxPost, 1);
  FreeProjectFileState(project);
  // Engine state kept per project must not outlive the record.
  ForgetProjectPlayWords(project);
  ForgetSyncProject(project);
  // 10. An incomplete first overview file goes with the project.
  if (project->pi_Status & PS_OVERVIEW_INCOMPLETE) DeleteFile(overviewPath);
  MyGlobalFree(project, sizeof(ProjektInfo), kProjectClass);
  // 11. With no project left, page memory shrinks to two pages.
  if (root && root->gi_WaveProjectCount == 0 && root->gi_VipCount == 0) ShrinkPageList(2);
  (void)deleteFiles;
  return 0;
}

const char* GetProjectFileName(ProjektInfo* project) {
  gProjectFileName[0] = '\0';
  if (!project) return gProjectFileName;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (project->pi_Type == PROJECT_WAVE && first && first->si_Extension && first->si_Extension->sf_Name[0])
    host::CopyBounded(gProjectFileName, sizeof gProjectFileName, first->si_Extension->sf_Name);
  else
    MakePath(project->pi_Folder, project->pi_Name, gProjectFileName);
  return gProjectFileName;
}
