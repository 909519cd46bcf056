/*
 * Stores and brings back a project window's sections, vertical views and track states by slot.
 * Menu ids and button clicks both end in the same store and recall functions, which copy between
 * the tracks' display records and the slots held by the project, while mute, solo and minimized
 * states are kept in the tracks themselves. The first track's display records are the model when
 * storing, and a recall writes the section to every track. The stored bit of a button, not the
 * slot's contents, decides whether a get or a plain click recalls.
 */
#include "trelvo/arrange/ViewMemories.h"

#include <algorithm>

#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

enum : int { R_FIRST = 0, R_SECOND = 1, R_START = 2, R_END = 3, R_VALID = 4 };
constexpr LONG kSnapshotSlots = 6;  // 0-3 memories, 4 and 5 the indicator snapshots
constexpr LONG kStateMuted = 1, kStateSoloed = 2, kStateMinimized = 0x10;

const char kViewMemoryStatus[] =
    "With Shift+left mouse click you can store the actual zoom level , scroll position, mute and solo states ";
const char kZoomMemoryStatus[] = "With Shift+left mouse click you can store the actual zoom level.";

// These two hold for slots 0 to 3 only: the mutes take 0x100000 to 0x800000 and the solos
// 0x1000000 to 0x8000000, so MuteBit(4) would land on the solo bit of slot 0. The indicator
// snapshots therefore use si_MemoryStates alone.
DWORD MuteBit(LONG slot) { return 0x100000u << slot; }
DWORD SoloBit(LONG slot) { return 0x1000000u << slot; }

SampleInfo* FirstTrack(ProjektInfo* p) { return p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr; }
LONG TrackCount(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) ++n;
  return n;
}
bool IsVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP; }
// Keeps the display index within 0 to 2, whatever count the project holds.
LONG Displays(const ProjektInfo* p) { return std::clamp<LONG>(p->pi_Displays, 1, 3); }

// The vertical view of display d: visible tracks of a virtual project, the
// value range of a wave project.
void VerticalPair(ProjektInfo* p, const SampleInfo* first, LONG d, LONG* a, LONG* b) {
  if (IsVip(p)) {
    *a = p->pi_VisibleStartChannels[d];
    *b = p->pi_VisibleEndChannels[d];
  } else {
    *a = static_cast<LONG>(first->si_Displays[d].di_TopValue);
    *b = static_cast<LONG>(first->si_Displays[d].di_BottomValue);
  }
}

// A virtual project may have fewer tracks now than when the slot was stored, so the pair is fitted
// to `tracks`. With 4 tracks, a stored 6..9 becomes 0..4 and 2..9 becomes 2..4.
void SetVerticalPair(ProjektInfo* p, LONG d, LONG a, LONG b, LONG tracks) {
  if (IsVip(p)) {
    p->pi_VisibleStartChannels[d] = a <= tracks ? a : 0;
    p->pi_VisibleEndChannels[d] = std::min(b, tracks);
  } else {
    for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
      t->si_Displays[d].di_TopValue = static_cast<float>(a);
      t->si_Displays[d].di_BottomValue = static_cast<float>(b);
    }
  }
}

void ShowStatus(const char* text) { SetStatusPaneText(text, 0, 0); }

// The mixer and the header buttons follow the tracks' mute and solo flags.
void MuteSoloChanged(ProjektInfo* p) {
  MarkSoloMutes(p);
  UpdateMixer(p);
  SetMuteSoloIndicators(p);
}

// The stored bits stay untouched, so a button that goes dark still knows that its memory is
// filled.
void LightOnly(DWORD* buttons, LONG slot) {
  for (LONG i = 0; i < 4; ++i) buttons[i] = i == slot ? (buttons[i] | kMemoryLit) : (buttons[i] & ~kMemoryLit);
}

}  // namespace

void ResetViewMemories(ProjektInfo* p) {
  if (!p) return;
  for (int set = 0; set < 2; ++set)
    for (LONG s = 0; s < 4; ++s) {
      ViewMemorySlot& m = set == 0 ? p->pi_ViewMemories[s] : p->pi_ZoomMemories[s];
      m = ViewMemorySlot{};
      m.vm_Displays = 1;
      const SampleInfo* first = FirstTrack(p);
      // All records are filled although vm_Displays is 1. A wave project without channels keeps
      // zeros in its vertical pair.
      for (auto& r : m.vm_Records) {
        if (IsVip(p)) {
          r[R_FIRST] = 0;
          r[R_SECOND] = p->pi_Mode;
        } else if (first) {
          r[R_FIRST] = first->si_MaxValue;
          r[R_SECOND] = first->si_MinValue;
        }
        // A zoom slot holds a span instead of a section, in the layout StoreZoomMemory uses: the
        // length in R_START and 0 in R_END. For 10000 samples a view slot gets 0, 10000 and a zoom
        // slot 10000, 0.
        r[R_START] = set == 0 ? 0 : p->pi_Length;
        r[R_END] = set == 0 ? p->pi_Length : 0;
      }
    }
  // Without the stored bit the next left click on a button stores instead of recalling these
  // defaults.
  for (LONG s = 0; s < 4; ++s) p->pi_ViewMemoryButtons[s] = p->pi_ZoomMemoryButtons[s] = 0;
}

void StoreViewMemory(ProjektInfo* p, LONG slot) {
  SampleInfo* first = FirstTrack(p);
  if (!first || slot < 0 || slot >= kSnapshotSlots) return;
  const bool memory = slot < 4;
  // Slots 4 and 5 have no ViewMemorySlot, so they skip the section and the flag bits and save just
  // the state word of each track.
  if (memory) {
    ViewMemorySlot& m = p->pi_ViewMemories[slot];
    for (LONG d = 0; d < Displays(p); ++d) {
      LONG* r = m.vm_Records[d];
      VerticalPair(p, first, d, &r[R_FIRST], &r[R_SECOND]);
      r[R_START] = first->si_Displays[d].di_FirstSample;
      r[R_END] = first->si_Displays[d].di_LastSample;
    }
    m.vm_Displays = Displays(p);
    m.vm_Records[0][R_VALID] = 1;
  }
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    const bool muted = t->si_TrackFlags & HF_MUTED, soloed = t->si_TrackFlags & HF_SOLO;
    if (memory) {
      // Mute and solo are kept twice: these flag bits serve the full recall, the state word below
      // serves a recall by part flags. Both must be written together, or the two ways of recalling
      // would disagree.
      t->si_TrackFlags = muted ? (t->si_TrackFlags | MuteBit(slot)) : (t->si_TrackFlags & ~MuteBit(slot));
      t->si_TrackFlags = soloed ? (t->si_TrackFlags | SoloBit(slot)) : (t->si_TrackFlags & ~SoloBit(slot));
    }
    t->si_MemoryStates[slot] =
        (muted ? kStateMuted : 0) | (soloed ? kStateSoloed : 0) | (t->si_Displays[0].di_Minimized ? kStateMinimized : 0);
  }
}

void RecallViewMemory(ProjektInfo* p, LONG slot, LONG partFlags) {
  SampleInfo* first = FirstTrack(p);
  if (!first || slot < 0 || slot >= kSnapshotSlots) return;
  // The partial recall reads the state words, so it works for all six slots. It returns before any
  // section or display count is touched.
  if (partFlags) {
    for (SampleInfo* t = first; t; t = NextEntry(t)) {
      const LONG state = t->si_MemoryStates[slot];
      DWORD& f = t->si_TrackFlags;
      if (partFlags & kRecallMutes) f = (state & kStateMuted) ? (f | HF_MUTED) : (f & ~HF_MUTED);
      if (partFlags & kRecallSolos) f = (state & kStateSoloed) ? (f | HF_SOLO) : (f & ~HF_SOLO);
    }
    MuteSoloChanged(p);
    return;
  }
  if (slot >= 4) return;
  const ViewMemorySlot& m = p->pi_ViewMemories[slot];
  // A slot that was never reset or stored may hold no usable display count; it is refused before
  // it can be used as a loop bound.
  if (m.vm_Displays < 1 || m.vm_Displays > 3) return;
  p->pi_Displays = m.vm_Displays;
  const LONG tracks = TrackCount(p);
  for (LONG d = 0; d < m.vm_Displays; ++d) {
    const LONG* r = m.vm_Records[d];
    for (SampleInfo* t = first; t; t = NextEntry(t)) {
      t->si_Displays[d].di_FirstSample = r[R_START];
      t->si_Displays[d].di_LastSample = r[R_END];
    }
    SetVerticalPair(p, d, r[R_FIRST], r[R_SECOND], tracks);
  }
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    DWORD& f = t->si_TrackFlags;
    // Current states are overwritten, not merged: a track with neither bit set for this slot comes
    // back unmuted and unsoloed.
    f = (f & MuteBit(slot)) ? (f | HF_MUTED) : (f & ~HF_MUTED);
    f = (f & SoloBit(slot)) ? (f | HF_SOLO) : (f & ~HF_SOLO);
    // The state word holds one minimized bit per track, taken from display 0 at the store, so
    // every display of the track gets the same value.
    const LONG minimized = (t->si_MemoryStates[slot] & kStateMinimized) ? -1 : 0;
    for (DisplayInfo& di : t->si_Displays) di.di_Minimized = minimized;
  }
  MuteSoloChanged(p);
  UpdateProjectViews(p, PV_VIEW);
  ShowStatus(kViewMemoryStatus);
}

void StoreZoomMemory(ProjektInfo* p, LONG slot) {
  SampleInfo* first = FirstTrack(p);
  if (!first || slot < 0 || slot >= 4) return;
  ViewMemorySlot& m = p->pi_ZoomMemories[slot];
  for (LONG d = 0; d < Displays(p); ++d) {
    LONG* r = m.vm_Records[d];
    VerticalPair(p, first, d, &r[R_FIRST], &r[R_SECOND]);
    // Just the width is kept: a section 1000..5000 is stored as 4000, and the recall lays that
    // span around a place of its own.
    r[R_START] = first->si_Displays[d].di_LastSample - first->si_Displays[d].di_FirstSample;
    r[R_END] = 0;
  }
  m.vm_Displays = Displays(p);
  m.vm_Records[0][R_VALID] = 1;
}

void RecallZoomMemory(ProjektInfo* p, LONG slot, bool redraw) {
  SampleInfo* first = FirstTrack(p);
  if (!first || slot < 0 || slot >= 4) return;
  const ViewMemorySlot& m = p->pi_ZoomMemories[slot];
  if (m.vm_Displays < 1 || m.vm_Displays > 3) return;
  p->pi_Displays = m.vm_Displays;
  const LONG tracks = TrackCount(p);
  for (LONG d = 0; d < m.vm_Displays; ++d) {
    const LONG* r = m.vm_Records[d];
    // Every track's record of the display takes the first one's section.
    CenterSectionSpan(p, &first->si_Displays[d], r[R_START], -1);
    // Starts at the second track because the call above has already set the first one's record.
    for (SampleInfo* t = NextEntry(first); t; t = NextEntry(t)) {
      t->si_Displays[d].di_FirstSample = first->si_Displays[d].di_FirstSample;
      t->si_Displays[d].di_LastSample = first->si_Displays[d].di_LastSample;
    }
    SetVerticalPair(p, d, r[R_FIRST], r[R_SECOND], tracks);
  }
  if (redraw) UpdateProjectViews(p, PV_VIEW);
  ShowStatus(kZoomMemoryStatus);
}

namespace {
void MemoryCommand(ProjektInfo* p, LONG slot, bool store, bool zoom) {
  if (!p || slot < 0 || slot >= 4) return;
  DWORD* buttons = zoom ? p->pi_ZoomMemoryButtons : p->pi_ViewMemoryButtons;
  // A get stops here for an empty memory, before any light changes. A store marks the memory as
  // filled first.
  if (!(buttons[slot] & kMemoryStored)) {
    if (!store) return;
    buttons[slot] |= kMemoryStored;
  }
  LightOnly(buttons, slot);
  if (zoom) {
    if (store)
      StoreZoomMemory(p, slot);
    else
      RecallZoomMemory(p, slot, true);
  } else {
    if (store)
      StoreViewMemory(p, slot);
    else
      RecallViewMemory(p, slot, 0);
  }
  UpdateProjectViews(p, PV_VIEW | PV_HEADERS);
}
}  // namespace

void ViewMemoryCommand(ProjektInfo* p, LONG slot, bool store) { MemoryCommand(p, slot, store, false); }
void ZoomMemoryCommand(ProjektInfo* p, LONG slot, bool store) { MemoryCommand(p, slot, store, true); }

bool RunMemoryCommand(ProjektInfo* p, UINT id) {
  if (id < kStoreViewMemory1 || id >= kGetZoomMemory1 + 4) return false;
  // Relies on the four command groups being adjacent blocks of four ids. For 33617 the distance is
  // 6, which gives slot 2, and the id lies in the zoom store block.
  const LONG slot = static_cast<LONG>((id - kStoreViewMemory1) % 4);
  if (id < kStoreZoomMemory1)
    ViewMemoryCommand(p, slot, true);
  else if (id < kGetViewMemory1)
    ZoomMemoryCommand(p, slot, true);
  else if (id < kGetZoomMemory1)
    ViewMemoryCommand(p, slot, false);
  else
    ZoomMemoryCommand(p, slot, false);
  return true;
}

void MemoryButtonClick(ProjektInfo* p, bool zoom, LONG slot, UINT flags) {
  if (!p || slot < 0 || slot >= 4) return;
  DWORD* buttons = zoom ? p->pi_ZoomMemoryButtons : p->pi_ViewMemoryButtons;
  ViewMemorySlot* memories = zoom ? p->pi_ZoomMemories : p->pi_ViewMemories;
  if (flags & MK_LBUTTON) {
    // Must be worked out before the stored bit is set below; otherwise the first click on an empty
    // memory would recall it.
    const bool store = !(buttons[slot] & kMemoryStored) || (flags & MK_SHIFT);
    LightOnly(buttons, slot);
    buttons[slot] |= kMemoryStored;
    if (zoom) {
      if (store)
        StoreZoomMemory(p, slot);
      else
        RecallZoomMemory(p, slot, true);
    } else {
      if (store)
        StoreViewMemory(p, slot);
      else
        RecallViewMemory(p, slot, 0);
    }
    if (store) ShowStatus(zoom ? kZoomMemoryStatus : kViewMemoryStatus);
  } else {
    // Clearing leaves the display count and the records in place; it is the missing stored bit
    // that makes the next left click store.
    buttons[slot] &= ~(kMemoryStored | kMemoryLit);
    memories[slot].vm_Records[0][R_VALID] = 0;
  }
  UpdateProjectViews(p, PV_VIEW | PV_HEADERS);
}
