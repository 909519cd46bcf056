/*
 * Compares an edited object field by field with the backup record of it, and carries the
 * differences over to the selected objects. The comparison answers only yes or no and writes
 * nothing. The propagation walks the objects of the project's channels and decides each field by
 * object against backup, never by target against object, so a target keeps its own value wherever
 * the edit changed nothing. Both functions share the small compare helpers and the two editor flag
 * masks, so those settings count as changed by the same test in each.
 */
#include "trelvo/arrange/ObjectChanges.h"

#include <algorithm>
#include <cstring>

#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr DWORD kMayPassSource = 0x40;  // the object's length is not limited by its source
constexpr LONG kDynamicsCompareWords = 8;

LONG Length(const PlayListEntry* o) { return o->ple_EndZeit - o->ple_StartZeit; }

bool BandDiffers(const EqBand& a, const EqBand& b) {
  return a.eb_Gain != b.eb_Gain || a.eb_Frequency != b.eb_Frequency || a.eb_Width != b.eb_Width ||
         a.eb_Type != b.eb_Type;
}

bool DynamicsDiffer(const DynamicsBlock& a, const DynamicsBlock& b) {
  // Compares the first 8 * 4 = 32 bytes as raw memory, so values count as equal only when their
  // bytes match.
  return std::memcmp(&a, &b, kDynamicsCompareWords * 4) != 0;
}

// Graphs of the plug-in host compare by presence here: the backup holds a
// duplicate of the object's graph, so two graphs stand for the same plug-ins.
bool GraphsDiffer(const PlayListEntry* a, const PlayListEntry* b) {
  return (a->ple_FilterGraph != nullptr) != (b->ple_FilterGraph != nullptr);
}

bool ChainChanged(const PlayListEntry* o, LONG i) {
  // An index past the list or an empty slot counts as unchanged. The chain reports its own state
  // here; the backup's chains are not consulted.
  CAudioEffChain* chain = o->ple_FXChains && i < o->ple_FXChainCount ? o->ple_FXChains[i] : nullptr;
  return chain && chain->CheckChangedState(FALSE, TRUE);
}

}  // namespace

// A missing object or backup gives false, the same answer as no change.
bool ObjectDiffersFromBackup(ProjektInfo*, const PlayListEntry* o, const PlayListEntry* b, bool compareGraphs) {
  if (!o || !b) return false;
  // Length is compared, not position: an object moved from 100..500 to 200..600 is still 400 long
  // and does not differ by that.
  if (Length(o) != Length(b) || o->ple_FadeInLength != b->ple_FadeInLength ||
      o->ple_FadeOutLength != b->ple_FadeOutLength || o->ple_Volume != b->ple_Volume ||
      o->ple_FadeInShape != b->ple_FadeInShape || o->ple_FadeOutShape != b->ple_FadeOutShape ||
      o->ple_FadeInShare != b->ple_FadeInShare || o->ple_FadeOutShare != b->ple_FadeOutShare ||
      o->ple_ForeColor != b->ple_ForeColor || o->ple_BackColor != b->ple_BackColor ||
      std::strcmp(o->ple_Name, b->ple_Name) != 0)
    return true;
  for (int i = 0; i < 4; ++i)
    if (BandDiffers(o->ple_Eq[i], b->ple_Eq[i])) return true;
  if (DynamicsDiffer(o->ple_Dynamics, b->ple_Dynamics)) return true;
  if (o->ple_Pan != b->ple_Pan || o->ple_Width != b->ple_Width) return true;
  if (o->ple_Pitch != b->ple_Pitch || o->ple_RateFactor != b->ple_RateFactor) return true;
  // XOR leaves the bits that differ and the mask drops those outside the editor's set: 0x84
  // against 0x80 leaves 0x04, which is in the mask, so the object differs.
  if (((o->ple_Flags ^ b->ple_Flags) & kEditorFlagMask) || ((o->ple_Flags2 ^ b->ple_Flags2) & kEditorFlags2Mask))
    return true;
  if (compareGraphs && GraphsDiffer(o, b)) return true;
  for (LONG i = 0; i < o->ple_FXChainCount; ++i)
    if (ChainChanged(o, i)) return true;
  return false;
}

// The object and its backup stay the reference for the whole walk. An edited object that is
// selected is visited too and gets its own values again, which still counts as written.
void ApplyObjectChangesToSelected(ProjektInfo* project, PlayListEntry* o, const PlayListEntry* b, bool) {
  if (!project || !o || !b) return;
  bool written = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* target = FirstEntry<PlayListEntry>(&t->si_Objects); target; target = NextEntry(target)) {
      if (!(target->ple_Flags & OF_SELECTED)) continue;
      const bool other = target != o;
      // The new value is absolute, not relative: if the edit took the volume from 10 to 5, a
      // target at 8 ends at 5. With no difference the target is left alone.
      auto set = [&](auto& field, const auto& value, bool differs) {
        if (!differs) return;
        field = value;
        written = true;
      };
      const bool pitch = o->ple_Pitch != b->ple_Pitch, rate = o->ple_RateFactor != b->ple_RateFactor;
      set(target->ple_Pitch, o->ple_Pitch, pitch);
      set(target->ple_RateFactor, o->ple_RateFactor, rate);
      // Both values must be in place first, as the update is made once for the pair.
      if (pitch || rate) UpdateObjectResampleMode(target);
      // The edited object already has its new length; adding the change again would apply it
      // twice.
      if (other) {
        // The length change, held to the target's source and fades.
        LONG d = Length(o) - Length(b);
        if (d != 0) {
          if (!(target->ple_Flags & kMayPassSource))
            d = std::min<LONG>(d, GetObjectSourceLength(target) - target->ple_SourceEnd);
          // The lower limit is minus the stretch between the fades. For a target 0..1000 with
          // fades of 100 and 200 it is 100 - 800 = -700, so at least 300 remain for the two fades.
          d = std::max<LONG>(d, target->ple_StartZeit + target->ple_FadeInLength -
                                    (target->ple_EndZeit - target->ple_FadeOutLength));
          if (d != 0) {
            // The timeline end and the source end move by the same amount, so the start and the
            // source start stay where they are.
            target->ple_EndZeit += d;
            target->ple_SourceEnd += d;
            written = true;
          }
        }
      }
      set(target->ple_FadeInLength, o->ple_FadeInLength, o->ple_FadeInLength != b->ple_FadeInLength);
      set(target->ple_FadeOutLength, o->ple_FadeOutLength, o->ple_FadeOutLength != b->ple_FadeOutLength);
      set(target->ple_Volume, o->ple_Volume, o->ple_Volume != b->ple_Volume);
      set(target->ple_FadeInShape, o->ple_FadeInShape, o->ple_FadeInShape != b->ple_FadeInShape);
      set(target->ple_FadeOutShape, o->ple_FadeOutShape, o->ple_FadeOutShape != b->ple_FadeOutShape);
      set(target->ple_FadeInShare, o->ple_FadeInShare, o->ple_FadeInShare != b->ple_FadeInShare);
      set(target->ple_FadeOutShare, o->ple_FadeOutShare, o->ple_FadeOutShare != b->ple_FadeOutShare);
      // Called after length and fades are written, so it works from the new values.
      UpdateObjectPositions(target, 51, OP_ARRANGEMENT);
      set(target->ple_ForeColor, o->ple_ForeColor, o->ple_ForeColor != b->ple_ForeColor);
      set(target->ple_BackColor, o->ple_BackColor, o->ple_BackColor != b->ple_BackColor);
      if (std::strcmp(o->ple_Name, b->ple_Name) != 0) {
        std::memcpy(target->ple_Name, o->ple_Name, sizeof target->ple_Name);
        written = true;
      }
      for (int i = 0; i < 4; ++i) set(target->ple_Eq[i], o->ple_Eq[i], BandDiffers(o->ple_Eq[i], b->ple_Eq[i]));
      set(target->ple_Dynamics, o->ple_Dynamics, DynamicsDiffer(o->ple_Dynamics, b->ple_Dynamics));
      set(target->ple_Pan, o->ple_Pan, o->ple_Pan != b->ple_Pan);
      set(target->ple_Width, o->ple_Width, o->ple_Width != b->ple_Width);
      // Only the bits that changed.
      const DWORD d1 = (b->ple_Flags ^ o->ple_Flags) & kEditorFlagMask;
      const DWORD d2 = (b->ple_Flags2 ^ o->ple_Flags2) & kEditorFlags2Mask;
      if (d1 || d2) {
        // Clears the changed bits in the target, then takes the object's state for them. With 0x04
        // in the backup and 0x80 in the object, d1 is 0x84, and a target holding 0x04 ends with
        // 0x80; its other bits stay.
        target->ple_Flags = (target->ple_Flags & ~d1) | (o->ple_Flags & d1);
        target->ple_Flags2 = (target->ple_Flags2 & ~d2) | (o->ple_Flags2 & d2);
        written = true;
      }
    }
  // One step for the whole operation, however many objects and fields were written.
  if (written) ++project->pi_Changes;
  RedrawProject(project);
}
