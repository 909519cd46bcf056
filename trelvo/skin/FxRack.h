// What the effect modules use of the FX rack: the rack module of an effect
// type, the lists of modules one rack shows, and running the rack for an
// owner's chain. The rack window draws itself from its skin bitmaps; while
// no rack window can be built it reports that its bitmaps could not be
// loaded (result 2), as it does when the skin files are missing.
#pragma once

#include <vector>

#include "host/base/Types.h"

class CAudioEffChain;

// A rack module id (0: none).
using TModuleID = LONG;

// The list of modules one rack shows, guarded by its own critical section.
class CModuleList {
 public:
  CModuleList();
  ~CModuleList();
  CModuleList(const CModuleList&) = delete;
  CModuleList& operator=(const CModuleList&) = delete;
  void Add(TModuleID id);
  LONG Count() const;
  TModuleID At(LONG index) const;
  bool Contains(TModuleID id) const;

 private:
  struct Impl;
  Impl* impl_;
};

// The module that shows effects of a type id's category, 0 when there is none.
TModuleID GetModuleIdForEffect(LONG typeId);
// 1 when the list holds the module.
int ModuleListContains(const CModuleList* list, TModuleID id);

// Runs the rack modally for one module of the chain (modal flag), modally
// for a module list, or shows it modeless. The rack's result: 2 when its
// bitmaps could not be loaded.
int OpenFXRackModule(CAudioEffChain* chain, TModuleID id, int modal);
int RunFXRackModal(const CModuleList* list, CAudioEffChain* chain);
void ShowFXRack(const CModuleList* list, CAudioEffChain* chain);
// Passes a notification to the modules of the open rack and redraws its
// master switch; 0 when no rack is open.
int NotifyFXRack(WPARAM wParam, LPARAM lParam);

namespace trelvo::test {
// Replaces the rack: every run returns `result` and records its module count
// (-1 restores the built-in rack).
void SetFxRackResult(int result);
// Modules shown by the last run (-1 when none ran) and whether it was modal.
LONG LastFxRackModules();
int LastFxRackModal();
}  // namespace trelvo::test
