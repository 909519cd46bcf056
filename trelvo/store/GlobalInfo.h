// The root of the editor's data model: the entry pools, the lists of open
// projects, the page pool and the device counts.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

struct ProjektInfo;

// One pool of fixed-size entries: the list of its block descriptors and the
// free list, each with its count.
struct EntryPool {
  ListHeader ep_Descriptors;
  LONG ep_DescriptorCount;
  ListHeader ep_Free;
  LONG ep_FreeCount;
};

struct GlobalInfo {
  EntryPool gi_BlockPool;
  EntryPool gi_PlayListPool;
  EntryPool gi_RubberPool;
  EntryPool gi_PeakPositionPool;
  ListHeader gi_WaveProjects;
  LONG gi_WaveProjectCount;
  ProjektInfo* gi_CurrentWaveProject;
  ListHeader gi_Vips;
  LONG gi_VipCount;
  ListHeader gi_Pages;
  LONG gi_PageCount;
  LONG gi_PageLimit;
  LONG gi_PageReleases;
  ListHeader gi_List1;
  LONG gi_List1Count;
  ListHeader gi_List2;
  LONG gi_List2Count;
  LONG gi_WaveInDevices;
  LONG gi_WaveOutDevices;
  LONG gi_FurtherWord;  // 15 at start
};

// The root, null before it is built and after it is freed.
extern GlobalInfo* g_GlobalInfo;

// Allocates the root (class 0, zeroed) and makes all of its lists empty.
// Returns null without memory.
GlobalInfo* CreateDataModelRoot();
// The settings-defaults step of the start-up: the root, the first two pages
// and the built-in value of every setting. 0 when the root or a page cannot
// be had.
int InitGlobalInfo();
// The built-in display colours, then the current skin's colour scheme.
void ResetColorDefaults();
// Frees every page, the entry pools and the root and clears the root pointer.
void FreeGlobalInfo();
