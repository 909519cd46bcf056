/*
 * Runs a modal dialog that edits one effect or a chain of effects. EditAudioEffect passes an
 * EditContext to EditProc, which keeps it in the dialog's user data, where the handlers find the
 * effect and the selected position. Edits go straight into the effect, so closing the dialog has
 * nothing to commit or undo. For a chain the list holds members instead of parameters, and
 * choosing one opens the same dialog on that member. EditChainsTogether gathers members into a
 * temporary chain and takes the same path with it.
 */
#include "trelvo/AudioEffects/EffectEditDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/EffectTypes.h"

namespace {

constexpr LONG kChainType = 1;

// State of one open dialog. The selected position counts parameters, or members when the effect is
// a chain; it is -1 until the first choice.
struct EditContext {
  CAudioEffect* effect;
  LONG selected = -1;
};

bool IsChain(CAudioEffect* e) { return e->GetEffectType() == kChainType; }

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD label = SS_LEFT | WS_VISIBLE, text = SS_LEFT | WS_VISIBLE;
    host::DialogResource r =
        host::MakeDialogResource(IDD_AUDIO_EFFECT_EDIT, "Audio Effect Edit", host::kModalDialogStyle, 263, 119);
    r.items.push_back({"STATIC", "Effect:", -1, 8, 8, 40, 10, label});
    r.items.push_back({"STATIC", "", IDC_AEE_TYPE, 52, 8, 140, 10, text});
    r.items.push_back({"STATIC", "Parameter:", -1, 8, 26, 40, 10, label});
    // Without CBS_SORT the list keeps the order of insertion, so a list position is also the
    // parameter or member position. The height of 100 includes the opened list.
    r.items.push_back({"COMBOBOX", "", IDC_AEE_LIST, 52, 24, 140, 100,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_AEE_VALUE, 52, 44, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"STATIC", "Min:", -1, 8, 64, 40, 10, label});
    r.items.push_back({"STATIC", "", IDC_AEE_MINIMUM, 52, 64, 60, 10, text});
    r.items.push_back({"STATIC", "Max:", -1, 8, 76, 40, 10, label});
    r.items.push_back({"STATIC", "", IDC_AEE_MAXIMUM, 52, 76, 60, 10, text});
    r.items.push_back({"STATIC", "Default:", -1, 8, 88, 40, 10, label});
    r.items.push_back({"STATIC", "", IDC_AEE_DEFAULT, 52, 88, 60, 10, text});
    r.items.push_back({"BUTTON", "Reset", IDC_AEE_RESET, 120, 43, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "On", IDC_AEE_ON, 200, 26, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Bypass", IDC_AEE_BYPASS, 200, 40, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Property Page", IDC_AEE_PROPERTY_PAGE, 120, 62, 70, 14,
                       BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "OK", IDOK, 200, 98, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    host::RegisterDialog(nullptr, r);
  });
}

// The chain's member n (from 0), or null.
CAudioEffect* Member(CAudioEffect* chain, LONG n) {
  // The first member is position 0, so n = 2 takes two steps; a chain that ends earlier answers
  // null.
  CAudioEffect* m = chain->FindFirstEff(0, 0);
  for (LONG i = 0; m && i < n; ++i) m = chain->FindNextEff(0, 0);
  return m;
}

void SetNumber(HWND dialog, int id, float value) {
  char text[32];
  // Two decimals, so 0.5 shows as 0.50; a text longer than 31 characters is cut.
  std::snprintf(text, sizeof text, "%.2f", value);
  SetDlgItemText(dialog, id, text);
}

void Refresh(HWND dialog, EditContext* c) {
  float minimum = 0, maximum = 0, def = 0;
  // The fields describe one parameter, so they are emptied for a chain and before the first
  // choice.
  if (!IsChain(c->effect) && c->selected >= 0 && c->effect->GetParameterRange(c->selected, &minimum, &maximum, &def)) {
    SetNumber(dialog, IDC_AEE_VALUE, c->effect->GetParameterValue(c->selected));
    SetNumber(dialog, IDC_AEE_MINIMUM, minimum);
    SetNumber(dialog, IDC_AEE_MAXIMUM, maximum);
    SetNumber(dialog, IDC_AEE_DEFAULT, def);
  } else {
    for (int id : {IDC_AEE_VALUE, IDC_AEE_MINIMUM, IDC_AEE_MAXIMUM, IDC_AEE_DEFAULT}) SetDlgItemText(dialog, id, "");
  }
}

void Select(HWND dialog, EditContext* c) {
  const LONG s = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_AEE_LIST, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is chosen.
  if (s < 0) return;
  if (IsChain(c->effect)) {
    if (CAudioEffect* m = Member(c->effect, s)) {
      c->selected = s;
      // Blocks until the member's dialog closes; a member that is itself a chain can nest further.
      EditAudioEffect(m, dialog);
    }
    return;
  }
  if (s < c->effect->GetParameterCount()) {
    c->selected = s;
    Refresh(dialog, c);
  }
}

void TakeValue(HWND dialog, EditContext* c) {
  float minimum = 0, maximum = 0, def = 0;
  if (c->effect->GetEffectType() == 0 || c->selected < 0 ||
      !c->effect->GetParameterRange(c->selected, &minimum, &maximum, &def))
    return;
  char text[64] = "";
  GetDlgItemText(dialog, IDC_AEE_VALUE, text, sizeof text);
  c->effect->SetParameterValue(c->selected, TypedParameterValue(text, minimum, maximum), TRUE, FALSE);
  // Writes the stored value back, so a typed number outside the range is seen replaced by the
  // limit.
  Refresh(dialog, c);
}

// Changes one bit and keeps the others: clearing 4 in state 5 leaves 1.
void UserStateBit(CAudioEffect* e, WORD bit, bool set) {
  const WORD state = e->GetUserState();
  e->SetUserState(set ? static_cast<WORD>(state | bit) : static_cast<WORD>(state & ~bit), TRUE);
}

INT_PTR CALLBACK EditProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<EditContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Messages can arrive before this one, while the stored pointer is still null; WM_COMMAND
      // checks for that.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<EditContext*>(lParam);
      CAudioEffect* e = c->effect;
      SetDlgItemText(dialog, IDC_AEE_TYPE, e->GetTypeName());
      CheckDlgButton(dialog, IDC_AEE_ON, e->CheckOn(FALSE) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_AEE_BYPASS, e->CheckBypass(FALSE) ? BST_CHECKED : BST_UNCHECKED);
      EffectInfo info{};
      e->GetEffectInfo(&info);
      if (!info.ei_Editor) EnableWindow(GetDlgItem(dialog, IDC_AEE_PROPERTY_PAGE), FALSE);
      if (IsChain(e)) {
        LONG n = 0;
        for (CAudioEffect* m = e->FindFirstEff(0, 0); m; m = e->FindNextEff(0, 0), ++n)
          SendDlgItemMessage(dialog, IDC_AEE_LIST, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(EffectEditListEntry(true, n, m->GetTypeName()).c_str()));
      } else {
        // The temporary string lives until the call returns, which is enough because the combo box
        // copies it during CB_ADDSTRING.
        for (LONG i = 0; i < e->GetParameterCount(); ++i)
          SendDlgItemMessage(dialog, IDC_AEE_LIST, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(EffectEditListEntry(false, i, e->GetParameterName(i)).c_str()));
      }
      Refresh(dialog, c);
      SendDlgItemMessage(dialog, IDC_AEE_LIST, CB_SHOWDROPDOWN, TRUE, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      CAudioEffect* e = c->effect;
      // Pressing Enter triggers OK without moving the focus, so no EN_KILLFOCUS has stored the
      // text yet.
      if (id == IDOK && code == BN_CLICKED) {
        // A value still being typed counts.
        if (GetFocus() == GetDlgItem(dialog, IDC_AEE_VALUE)) TakeValue(dialog, c);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close button end with IDOK as well: edits were applied as they were made,
      // so there is no cancelled outcome.
      if (id == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDC_AEE_LIST && code == CBN_SELCHANGE) {
        Select(dialog, c);
        return TRUE;
      }
      if (id == IDC_AEE_VALUE && code == EN_KILLFOCUS) {
        TakeValue(dialog, c);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDC_AEE_RESET: {
          // For a chain the reset goes to the chosen member as a whole, for a plain effect to the
          // one selected parameter.
          const LONG s = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_AEE_LIST, CB_GETCURSEL, 0, 0));
          float minimum = 0, maximum = 0, def = 0;
          if (IsChain(e)) {
            if (CAudioEffect* m = s >= 0 ? Member(e, s) : nullptr) m->ResetEffect();
          } else if (s >= 0 && s < e->GetParameterCount() && c->selected >= 0 &&
                     e->GetParameterRange(c->selected, &minimum, &maximum, &def)) {
            e->SetParameterValue(c->selected, def, TRUE, FALSE);
          }
          Refresh(dialog, c);
          return TRUE;
        }
        case IDC_AEE_ON:
          // The box says on while the stored bit says off, hence the inverted test: an unchecked
          // box sets USER_OFF.
          UserStateBit(e, USER_OFF, IsDlgButtonChecked(dialog, IDC_AEE_ON) != BST_CHECKED);
          Select(dialog, c);
          return TRUE;
        case IDC_AEE_BYPASS:
          UserStateBit(e, USER_BYPASS, IsDlgButtonChecked(dialog, IDC_AEE_BYPASS) == BST_CHECKED);
          Select(dialog, c);
          return TRUE;
        case IDC_AEE_PROPERTY_PAGE:
          // The effect is switched on before its own page opens. The page may change the user
          // state, so both boxes are read again afterwards.
          UserStateBit(e, USER_OFF, false);
          CheckDlgButton(dialog, IDC_AEE_ON, BST_CHECKED);
          e->ShowPropertyPage(nullptr);
          CheckDlgButton(dialog, IDC_AEE_BYPASS, (e->GetUserState() & USER_BYPASS) ? BST_CHECKED : BST_UNCHECKED);
          CheckDlgButton(dialog, IDC_AEE_ON, (e->GetUserState() & USER_OFF) ? BST_UNCHECKED : BST_CHECKED);
          Select(dialog, c);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

// Numbers are padded to two digits: chain member 3 gives "03.  Name" and member 12 gives "12.
// Name". A null name leaves just the number, and text past 127 characters is cut.
std::string EffectEditListEntry(bool chain, LONG n, const char* name) {
  char text[128];
  if (chain)
    std::snprintf(text, sizeof text, n < 10 ? "0%ld.  %s" : "%ld.  %s", static_cast<long>(n), name ? name : "");
  else
    std::snprintf(text, sizeof text, "%02ld.  %s", static_cast<long>(n), name ? name : "");
  return text;
}

float TypedParameterValue(const char* text, float minimum, float maximum) {
  const float v = static_cast<float>(std::atof(text ? text : ""));
  // std::clamp needs its lower bound first, so the limits are sorted: with minimum 1 and maximum
  // -1, a typed 5 becomes 1. Text that is no number counts as 0 and is then clamped, so a range of
  // 10 to 20 gives 10.
  return std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
}

INT_PTR EditAudioEffect(CAudioEffect* effect, HWND parent) {
  if (!effect) return 0;
  RegisterTemplate();
  // May live on the stack because DialogBoxParam returns only after the dialog has ended.
  EditContext context{effect};
  // Without a parent the window the user works in owns it, as the
  // framework's modal dialogs do: it stays above that window, which waits.
  if (!parent) parent = GetActiveWindow();
  return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_AUDIO_EFFECT_EDIT), parent, EditProc,
                        reinterpret_cast<LPARAM>(&context));
}

bool EditChainsTogether(CAudioEffChain** chains, LONG count) {
  if (!chains || count < 1) return false;
  auto* together = dynamic_cast<CAudioEffChain*>(CreateAudioEffect(kChainType));
  if (!together) return false;
  LONG collected = 0;
  for (LONG i = 0; i < count; ++i) {
    CAudioEffChain* chain = chains[i];
    if (!chain) continue;
    chain->BeginIteration();
    // The same effect with one more reference, which the temporary chain holds.
    for (CAudioEffect* m = chain->FindFirstEff(4, 0); m; m = chain->FindNextEff(4, 0))
      if (CAudioEffect* same = m->DuplicateEffect(0)) {
        together->AddEffect(same);
        ++collected;
      }
    chain->EndIteration();
  }
  // The dialog is skipped when nothing was collected. IDOK says that the dialog ran to its end,
  // not that something was changed.
  const bool ok = collected > 0 && EditAudioEffect(together, nullptr) == IDOK;
  // Closed whether or not the dialog ran, so the temporary chain does not outlive this call.
  together->CloseEffect();
  return ok;
}
