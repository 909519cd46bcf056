/*
 * Searches message maps from a class towards its bases, and builds the update of command items on
 * that search. DoUpdate sends an update code through OnCmdMsg, the handler it finds calls back
 * into the CCmdUI, and m_bEnableChanged then tells DoUpdate whether a default state is still
 * needed. The wait cursor is separate: its nesting count and saved cursor belong to the calling
 * thread.
 */
#include "host/afx/CmdTarget.h"

#include "host/afx/Menu.h"
#include "host/afx/Wnd.h"
#include "host/user/Cursors.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The chain ends here: the null handler stops the entry loop and the null base function stops
  // the walk over maps.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = 0;
  UINT code = static_cast<UINT>(nCode);
  // The update code is all ones and must stay whole to match its entries. Other codes may carry a
  // message in the high word: 0x004E0005 splits into WM_NOTIFY and code 5, while a plain 5 means
  // WM_COMMAND.
  if (code != CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != nMsg || e->nCode != code || e->pnRegistered) continue;
      if (nID < e->nID || nID > e->nLastID) continue;
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      host::afx::MsgCall call{nMsg, 0, 0, nID, code, pExtra};
      if (nMsg == WM_COMMAND && code == CN_UPDATE_COMMAND_UI) {
        CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call so that the result reflects this handler alone; a handler that
        // calls ContinueRouting makes the command count as not handled.
        ui->m_bContinueRouting = FALSE;
        e->pfn(this, call);
        BOOL handled = !ui->m_bContinueRouting;
        ui->m_bContinueRouting = FALSE;
        return handled;
      }
      // The first match decides: a zero result does not go on to base-class entries for the same
      // id.
      return e->pfn(this, call) != 0;
    }
  }
  return FALSE;
}

namespace host::afx {

const AFX_MSGMAP_ENTRY* FindWindowMessageEntry(const AFX_MSGMAP* map, UINT message) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // The variable is read at each lookup, as its value is known only at run time. The range
      // test keeps one that is still 0 from matching message 0.
      if (e->pnRegistered) {
        if (message >= 0xC000 && *e->pnRegistered == message) return e;
      } else if (e->nMessage == message && e->nCode == 0 && e->nID == 0 && e->nLastID == 0) {
        return e;
      }
    }
  }
  return nullptr;
}

}  // namespace host::afx

namespace {
thread_local int tWaitCursorCount = 0;
thread_local HCURSOR tCursorBeforeWait = nullptr;
}  // namespace

void CCmdTarget::BeginWaitCursor() {
  HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  // Only the outermost call saves the cursor; a nested one would save the wait cursor itself.
  if (tWaitCursorCount++ == 0) tCursorBeforeWait = old;
}

void CCmdTarget::EndWaitCursor() {
  if (tWaitCursorCount == 0) return;
  if (--tWaitCursorCount == 0) ::SetCursor(tCursorBeforeWait ? tCursorBeforeWait : ::LoadCursor(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor() {
  if (tWaitCursorCount > 0) ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

// ---- CCmdUI ------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    if (m_pSubMenu) return;  // pop-ups are not changed through their first item
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A control losing its enabled state gives the focus away first.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      HWND next = ::GetNextDlgTabItem(parent, m_pOther->m_hWnd, FALSE);
      if (next) ::SetFocus(next);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Marks the state as decided, so DoUpdate leaves it alone.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  SetCheck(bOn ? 1 : 0);
  if (m_pMenu && !m_pSubMenu) {
    // The check of a menu item shows as a bullet.
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    // The type is read first so that writing it back changes only the radio bit.
    if (m_pMenu->GetMenuItemInfo(m_nIndex, &mii, TRUE)) {
      mii.fType = bOn ? (mii.fType | MFT_RADIOCHECK) : (mii.fType & ~static_cast<UINT>(MFT_RADIOCHECK));
      m_pMenu->SetMenuItemInfo(m_nIndex, &mii, TRUE);
    }
  }
}

void CCmdUI::SetText(LPCSTR lpszText) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    state &= ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
    // ModifyMenu replaces the item's flags, so low state bits such as checked and grayed are
    // carried over, without type bits that would conflict with MF_STRING.
    state &= 0xFF;
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther) {
    AfxSetWindowText(m_pOther->m_hWnd, lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and pop-ups
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // A handler that only sets a check leaves the flag FALSE, so this default still applies. Passing
  // info makes OnCmdMsg look up the command without running it.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(hasHandler);
  }
  return handled;
}
