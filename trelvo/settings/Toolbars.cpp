#include "trelvo/settings/Toolbars.h"

IMPLEMENT_DYNAMIC(CUniToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CWorkSpaceToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CTextToolBar, CToolBar)

BOOL CUniToolBar::CreateBar(CWnd* parent, UINT barId, UINT resourceId, DWORD style, UINT editorCommand) {
  m_editorCommand = editorCommand;
  if (!CreateEx(parent, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), barId)) return FALSE;
  return LoadToolBar(resourceId);
}

BOOL CWorkSpaceToolBar::CreateBar(CWnd* parent, UINT barId) {
  const UINT buttons[] = {ID_SEPARATOR};
  return CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_GRIPPER | CBRS_TOOLTIPS,
                  CRect(0, 0, 0, 0), barId) &&
         SetButtons(buttons, 1);
}

BOOL CTextToolBar::CreateBar(CWnd* parent, UINT barId) {
  const UINT buttons[] = {ID_SEPARATOR};
  return CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_GRIPPER | CBRS_TOOLTIPS,
                  CRect(0, 0, 0, 0), barId) &&
         SetButtons(buttons, 1);
}
