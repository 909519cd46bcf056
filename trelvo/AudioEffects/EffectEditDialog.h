// The generic edit dialog of an effect: its parameters (or, for a chain,
// its members) in a list, the selected parameter's value with its minimum,
// maximum and default, a typed value, reset, on and bypass switches and the
// effect's own editor. It works through the effect interface alone, so it
// serves every effect that has no editor of its own.
#pragma once

#include <string>

#include "host/base/Types.h"

class CAudioEffect;
class CAudioEffChain;

enum : int {
  IDD_AUDIO_EFFECT_EDIT = 521,
  IDC_AEE_LIST = 483,
  IDC_AEE_TYPE = 686,
  IDC_AEE_VALUE = 687,
  IDC_AEE_MINIMUM = 688,
  IDC_AEE_MAXIMUM = 689,
  IDC_AEE_DEFAULT = 690,
  IDC_AEE_RESET = 691,
  IDC_AEE_ON = 692,
  IDC_AEE_PROPERTY_PAGE = 693,
  IDC_AEE_BYPASS = 694,
};

// Runs the dialog modally on the effect; IDOK when it ended.
INT_PTR EditAudioEffect(CAudioEffect* effect, HWND parent);

// A list entry: "%02d.  %s" for a parameter, "0%d.  %s" (members 0 to 9)
// or "%d.  %s" for a chain member.
std::string EffectEditListEntry(bool chain, LONG n, const char* name);
// A typed value: the decimal number (0 when the text is none) within the
// parameter's range.
float TypedParameterValue(const char* text, float minimum, float maximum);

// The effects of several chains (of one or more holders) edited together:
// their members are collected into a temporary chain (each holder's own
// instance, not a copy) and that chain edited in the dialog. True when the
// dialog ended with OK; false with nothing to edit.
bool EditChainsTogether(CAudioEffChain** chains, LONG count);
