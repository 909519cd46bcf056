// The toolbars of the main frame: the four customizable button bars that
// share one button table and one image list layout, the workspace toolbar
// and the text toolbar.
#pragma once

#include <string>
#include <vector>

#include "host/afx/Afx.h"

// The toolbar resources of the customizable bars, their image slots and
// the first image index of each in a bar's image list.
constexpr UINT kToolbarResources[4] = {2, 3, 165, 258};
constexpr int kToolbarImageSlots[4] = {30, 31, 12, 23};
constexpr int kToolbarFirstImage[4] = {0, 30, 61, 73};

// An entry of the shared button table: a command (0 for a separator), its
// image index and the resource it came from.
struct ToolbarButtonEntry {
  UINT command = 0;
  int image = 0;
  UINT resource = 0;
};
// Fills the shared table from the four toolbar resources in order; the
// number of entries.
int BuildButtonTable(CFrameWnd* frame);
const std::vector<ToolbarButtonEntry>& ToolbarButtonTable();

// The tool tip of a command: its string-table text after the last line
// break, then its shortcuts in brackets when it has any.
std::string ToolbarTipText(UINT command);

// The Undo and Redo buttons: drop-down buttons whose arrow opens the list
// of steps; the Save button's arrow opens the save commands.
constexpr UINT kUndoCommand = 32968, kRedoCommand = 32969, kSaveCommand = 57603;
bool IsStepListButton(UINT command);
bool IsDropDownButton(UINT command);
// The button's name in the customize dialog: the command's string-table
// text after its first line break (the whole text without one).
std::string ToolbarButtonName(UINT command);

class CUniToolBar : public CToolBar {
  DECLARE_DYNAMIC(CUniToolBar)
 public:
  CUniToolBar() = default;
  ~CUniToolBar() override;
  // Creates the bar with its id and style, remembers the editor command and
  // loads its buttons for the active workspace.
  BOOL CreateBar(CWnd* parent, UINT barId, UINT resourceId, DWORD style, UINT editorCommand);
  // The bar's buttons for a workspace: the stored layout of the toolbar and
  // workspace file, else the resource's own buttons.
  BOOL LoadBarLayout(UINT barId, UINT resourceId, LONG workspace);
  void SaveBarLayout(UINT barId, UINT resourceId, LONG workspace);
  // The resource's own buttons again, whatever is stored.
  BOOL ResetBar(UINT resourceId);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // What the bar's control tells its parent while the user customizes it
  // and when a drop-down arrow is pressed; false for anything else.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // The customize dialog of the bar.
  void Customize();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_editorCommand = 0;
  bool m_bitmapsAdded = false;
  // The buttons the customize dialog offers: one per entry of the shared
  // table, with the drop-down style where `dropDowns` asked for it.
  std::vector<TBBUTTON> m_customize;
  void RebuildCustomizeList(bool dropDowns);

 private:
  // The bar's buttons for the commands in order (0 a separator); commands
  // the button table lacks are left out.
  void FillButtons(const std::vector<UINT>& commands);
  HBITMAP m_bitmaps[4] = {};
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

// The section and key of a bar's layout in the toolbar and workspace file.
std::string BarLayoutSection(UINT barId, LONG workspace);
std::string BarLayoutKey(UINT barId);
