// The toolbars of the main frame: the flat toolbar that remembers the
// command opening its button editor, the workspace toolbar and the text
// toolbar.
#pragma once

#include "host/afx/Afx.h"

class CUniToolBar : public CToolBar {
  DECLARE_DYNAMIC(CUniToolBar)
 public:
  CUniToolBar() = default;
  // Creates the bar with its id, buttons from the toolbar resource and the
  // style, and remembers the editor command.
  BOOL CreateBar(CWnd* parent, UINT barId, UINT resourceId, DWORD style, UINT editorCommand);
  UINT m_editorCommand = 0;
};

class CWorkSpaceToolBar : public CToolBar {
  DECLARE_DYNAMIC(CWorkSpaceToolBar)
 public:
  CWorkSpaceToolBar() = default;
  BOOL CreateBar(CWnd* parent, UINT barId);
};

class CTextToolBar : public CToolBar {
  DECLARE_DYNAMIC(CTextToolBar)
 public:
  CTextToolBar() = default;
  BOOL CreateBar(CWnd* parent, UINT barId);
};
