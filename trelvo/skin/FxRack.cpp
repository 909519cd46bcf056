#include "trelvo/skin/FxRack.h"

#include <algorithm>

#include "host/kernel/Sync.h"
#include "trelvo/engine/EffectModules.h"

namespace {

// The rack's result when its bitmaps cannot be loaded.
constexpr int kRackBitmapsMissing = 2;

int gTestResult = -1;
LONG gLastModules = -1;
int gLastModal = 0;

int RunRack(LONG modules, int modal) {
  gLastModules = modules;
  gLastModal = modal;
  return gTestResult >= 0 ? gTestResult : kRackBitmapsMissing;
}

}  // namespace

struct CModuleList::Impl {
  CRITICAL_SECTION section;
  std::vector<TModuleID> ids;
};

CModuleList::CModuleList() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }

CModuleList::~CModuleList() {
  DeleteCriticalSection(&impl_->section);
  delete impl_;
}

void CModuleList::Add(TModuleID id) {
  EnterCriticalSection(&impl_->section);
  impl_->ids.push_back(id);
  LeaveCriticalSection(&impl_->section);
}

LONG CModuleList::Count() const {
  EnterCriticalSection(&impl_->section);
  const LONG n = static_cast<LONG>(impl_->ids.size());
  LeaveCriticalSection(&impl_->section);
  return n;
}

TModuleID CModuleList::At(LONG index) const {
  EnterCriticalSection(&impl_->section);
  const TModuleID id = index >= 0 && index < static_cast<LONG>(impl_->ids.size()) ? impl_->ids[index] : 0;
  LeaveCriticalSection(&impl_->section);
  return id;
}

bool CModuleList::Contains(TModuleID id) const {
  EnterCriticalSection(&impl_->section);
  const bool found = std::find(impl_->ids.begin(), impl_->ids.end(), id) != impl_->ids.end();
  LeaveCriticalSection(&impl_->section);
  return found;
}

TModuleID GetModuleIdForEffect(LONG typeId) {
  // One module per category of the rack's types: equalizer, compressor,
  // stereo enhancer, reverb, echo and the three noise modules.
  switch (NormalizeTypeId(typeId)) {
    case 200:
      return 1;
    case 201:
      return 2;
    case 202:
      return 3;
    case 101:
      return 4;
    case 84:
      return 5;
    case 171:
      return 6;
    case 21:
      return 7;
    case 40:
      return 8;
    default:
      return 0;
  }
}

int ModuleListContains(const CModuleList* list, TModuleID id) { return list && list->Contains(id) ? 1 : 0; }

int OpenFXRackModule(CAudioEffChain* chain, TModuleID id, int modal) {
  if (!chain || id == 0) return 0;
  return RunRack(1, modal);
}

int RunFXRackModal(const CModuleList* list, CAudioEffChain* chain) {
  if (!chain) return 0;
  return RunRack(list ? list->Count() : 0, 1);
}

void ShowFXRack(const CModuleList* list, CAudioEffChain* chain) {
  if (chain) RunRack(list ? list->Count() : 0, 0);
}

// The rack runs only while one of the calls above runs it, and holds no
// window afterwards: nothing is open to be told.
int NotifyFXRack(WPARAM, LPARAM) { return 0; }

namespace trelvo::test {
void SetFxRackResult(int result) {
  gTestResult = result;
  gLastModules = -1;
  gLastModal = 0;
}
LONG LastFxRackModules() { return gLastModules; }
int LastFxRackModal() { return gLastModal; }
}  // namespace trelvo::test
