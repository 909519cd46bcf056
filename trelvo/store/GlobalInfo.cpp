#include "trelvo/store/GlobalInfo.h"

#include <initializer_list>

#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"

GlobalInfo* g_GlobalInfo = nullptr;

GlobalInfo* CreateDataModelRoot() {
  auto* root = static_cast<GlobalInfo*>(MyGlobalAlloc(sizeof(GlobalInfo), 0, 0));
  if (!root) return nullptr;
  for (EntryPool* p : {&root->gi_BlockPool, &root->gi_PlayListPool, &root->gi_RubberPool, &root->gi_PeakPositionPool}) {
    InitList(&p->ep_Descriptors, &p->ep_DescriptorCount);
    InitList(&p->ep_Free, &p->ep_FreeCount);
  }
  InitList(&root->gi_WaveProjects, &root->gi_WaveProjectCount);
  InitList(&root->gi_Vips, &root->gi_VipCount);
  InitList(&root->gi_Pages, &root->gi_PageCount);
  InitList(&root->gi_List1, &root->gi_List1Count);
  InitList(&root->gi_List2, &root->gi_List2Count);
  g_GlobalInfo = root;
  return root;
}

void FreeGlobalInfo() {
  GlobalInfo* root = g_GlobalInfo;
  if (!root) return;
  FreeEntryPools(root);
  g_GlobalInfo = nullptr;
  MyGlobalFree(root, sizeof(GlobalInfo), 0);
}
