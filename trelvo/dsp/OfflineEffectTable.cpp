/*
 * Answers questions about numbered effects from one constant table, with fixed fallbacks for
 * numbers that have no row. The copy bits index into a word of the program settings, which is the
 * state read and written here. RequireSixteenBit combines the effect's rule with the material's
 * bit depth and tells the user when they do not fit.
 */
#include "trelvo/dsp/OfflineEffectTable.h"

#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

struct EffectRow {
  LONG effect;
  UINT undoText;
  const char* marker;
  // Zero for 15, 16 and 17, which render into new material anyway. Two effects may share a text,
  // as 5 and 34 do, but their bits differ.
  DWORD copyBit;
};

constexpr EffectRow kEffects[] = {
    {1, 518, "Normal.", 0x1},          {2, 521, "Par.Eq.", 0x2},          {3, 522, "Graf.Eq.", 0x4},
    {4, 519, "Dynam.", 0x20},          {5, 525, "NoiseRed.", 0x40},       {10, 528, "Declip.", 0x100},
    {15, 533, "Timestr.", 0},          {16, 532, "Pitch.", 0},            {17, 531, "Resam.", 0},
    {30, 529, "Room Sim.", 0x4000},    {31, 530, "Convol.", 0x8000},      {32, 526, "FFT-Filt.", 0x10000},
    {34, 525, "NoiseRed.", 0x2000},    {35, 527, "Dehiss.", 0x40000},     {36, 523, "Stereo.Enh.", 0x80000},
    {37, 520, "Multi-Dyn.", 0x100000}, {38, 524, "PlugIn", 0x200000},     {39, 585, "Delay/Reverb.", 0x400000},
    {69, 519, "Dist.", 0x800000},
};
constexpr UINT kUndoTextEffect = 592;
constexpr UINT kTextSixteenBitOnly = 21417;

const EffectRow* RowOf(LONG effect) {
  for (const EffectRow& r : kEffects)
    if (r.effect == effect) return &r;
  return nullptr;
}

bool EightBit(const SampleInfo* channel) { return channel && channel->si_Bits <= 8; }

}  // namespace

UINT GetEffectUndoTextId(LONG effect) {
  const EffectRow* r = RowOf(effect);
  return r ? r->undoText : kUndoTextEffect;
}

const char* EffectMarkerName(LONG effect) {
  const EffectRow* r = RowOf(effect);
  return r ? r->marker : "Function";
}

DWORD EffectCopyBit(LONG effect) {
  const EffectRow* r = RowOf(effect);
  return r ? r->copyBit : 0;
}

bool EffectCreatesCopy(LONG effect) {
  return (static_cast<DWORD>(g_Settings.UndoFunctionFlags) & EffectCopyBit(effect)) != 0;
}

void SetEffectCreatesCopy(LONG effect, bool on) {
  const DWORD bit = EffectCopyBit(effect);
  DWORD flags = static_cast<DWORD>(g_Settings.UndoFunctionFlags);
  // A bit of 0 changes nothing in either direction, so an effect without a bit passes through here
  // without touching the others' choices.
  flags = on ? (flags | bit) : (flags & ~bit);
  g_Settings.UndoFunctionFlags = static_cast<LONG>(flags);
}

bool EffectNeedsSixteenBit(LONG effect) {
  switch (effect) {
    case 5:
    case 15:
    case 16:
    case 17:
    case 31:
    case 32:
    case 34:
    case 35: return true;
    default: return false;
  }
}

bool UsesProcessedSection(LONG effect, bool vipObject) {
  if (effect == 15 || effect == 16 || effect == 17) return true;
  // On a wave project the copy bit plays no part; on an object of a VIP it decides, so effect 1
  // renders anew there when bit 0x1 is set.
  if (!vipObject) return effect == 38;
  return effect == 200 || EffectCreatesCopy(effect);
}

bool RequireSixteenBit(ProjektInfo* project, LONG effect) {
  if (!project || !EffectNeedsSixteenBit(effect)) return true;
  bool eightBit = false;
  // The search stops at the first selected object with 8-bit material. With nothing selected, or
  // an object without a channel, the check passes.
  if (project->pi_Type == PROJECT_VIP) {
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !eightBit; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !eightBit; o = NextEntry(o))
        eightBit = (o->ple_Flags & OF_SELECTED) && EightBit(o->ple_SI);
  } else {
    eightBit = EightBit(FirstEntry<SampleInfo>(&project->pi_Channels));
  }
  if (!eightBit) return true;
  MessageBoxText(LoadResString(kTextSixteenBitOnly,
                               "This function is only available with 16-bit-projects! Convert the project first to "
                               "16 Bit!\n(Menu Special / Change Bit Resolution...)"),
                 MB_OK);
  return false;
}
