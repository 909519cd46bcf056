/*
 * Fills the main frame's toolbars from their resources or from a stored layout, and serves their
 * customizing, drop-down arrows and tool tips. The four resources are read into one shared button
 * table; from it a bar builds its own list of offered buttons, and besides separators only
 * commands found in that list get onto the bar. Loading a layout therefore rebuilds the list
 * before it fills the bar. The customize dialog reads the same list through notifications from the
 * control. Saving writes the bar's commands as the comma-separated text that the next load parses.
 */
#include "trelvo/settings/Toolbars.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/afx/Resources.h"
#include "host/user/Resources.h"
#include "host/user/Menus.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/settings/Workspaces.h"

IMPLEMENT_DYNAMIC(CUniToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CWorkSpaceToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CTextToolBar, CToolBar)

namespace {

// MFC wants a button at least 7 pixels wider and 6 higher than its image: 19 + 7 = 26 and 20 + 6 =
// 26, so a larger image needs a larger button.
constexpr SIZE kButtonSize{26, 26};
constexpr SIZE kImageSize{19, 20};

// Stays empty until BuildButtonTable runs; the bars call that on demand when they find no entries.
std::vector<ToolbarButtonEntry>& Table() {
  static std::vector<ToolbarButtonEntry> table;
  return table;
}

// The entries of a toolbar resource (0 for a separator); empty when it is
// missing or does not hold what its header says.
std::vector<UINT> ResourceEntries(UINT resource) {
  LPCSTR name = MAKEINTRESOURCE(resource);
  HINSTANCE module = AfxFindResourceHandle(name, RT_TOOLBAR);
  HRSRC res = ::FindResource(module, name, RT_TOOLBAR);
  if (!res) return {};
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, res)));
  const DWORD size = ::SizeofResource(module, res);
  if (!data || size < 8) return {};
  auto word = [data](size_t i) { return static_cast<UINT>(data[2 * i] | (data[2 * i + 1] << 8)); };
  const UINT count = word(3);
  // Word 0 is the version and word 3 the count; 5 entries need 8 + 2 * 5 = 18 bytes. Testing this
  // before the loop keeps word() inside the resource.
  if (word(0) != 1 || size < 8u + 2u * count) return {};
  std::vector<UINT> entries(count);
  for (UINT i = 0; i < count; ++i) entries[i] = word(4u + i);
  return entries;
}

// The one buffer that tool tip texts are handed out of.
std::string& TipBuffer() {
  static std::string text;
  return text;
}

}  // namespace

// Clears first, so another call rebuilds the table instead of doubling it. A separator uses up no
// image: the entries 100, 0, 101 in the second resource get the images 30, 0, 31.
int BuildButtonTable(CFrameWnd*) {
  std::vector<ToolbarButtonEntry>& table = Table();
  table.clear();
  for (int r = 0; r < 4; ++r) {
    // The start is the sum of the image slots before it (30, 30 + 31 = 61, 61 + 12 = 73), which
    // holds only while FillButtons adds the bitmaps in this same order.
    int image = kToolbarFirstImage[r];
    for (UINT command : ResourceEntries(kToolbarResources[r]))
      table.push_back({command, command ? image++ : 0, kToolbarResources[r]});
  }
  return static_cast<int>(table.size());
}

const std::vector<ToolbarButtonEntry>& ToolbarButtonTable() { return Table(); }

bool IsStepListButton(UINT command) { return command == kUndoCommand || command == kRedoCommand; }
bool IsDropDownButton(UINT command) { return IsStepListButton(command) || command == kSaveCommand; }

// Cuts after the first line break where ToolbarTipText cuts after the last. Of a text with three
// lines this keeps the last two and the tip only the third; with a single break both give the
// same.
std::string ToolbarButtonName(UINT command) {
  const char* full = host::afx::FindResourceString(command);
  std::string text = full ? full : "";
  const size_t cut = text.find('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  return text;
}

namespace {

// The Save button's drop-down: the save commands of the File menu.
void RegisterSaveMenu() {
  // The menu is registered once per run, under the name that the TBN_DROPDOWN case passes to
  // ShowPopupAtScreenPoint.
  static std::once_flag once;
  std::call_once(once, [] {
    auto item = [](const char* text, UINT id) { return host::MenuItemResource{text, id, 0, {}}; };
    host::MenuResource m;
    m.name = "POPUP_SAVE";
    m.items.push_back({"POPUP_SAVE", 0, MF_POPUP,
                       {item("&Save Project\tS", ID_SAVE_PROJECT), item("Save Project &as...\tShift+S", ID_SAVE_PROJECT_AS),
                        item("Save Project as Template..", ID_SAVE_AS_TEMPLATE),
                        item("Save complete &VIP in...", ID_SAVE_VIP_IN_FOLDER), item("Save Object...", ID_SAVE_OBJECT_FILE),
                        item("Save Session...\tAlt+Ctrl+s", ID_SAVE_SESSION)}});
    host::RegisterMenu(nullptr, m);
  });
}

}  // namespace

std::string ToolbarTipText(UINT command) {
  const char* full = host::afx::FindResourceString(command);
  std::string text = full ? full : "";
  const size_t cut = text.rfind('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  std::string keys;
  if (GetCommandShortcuts(CurrentShortcutTable(), command, &keys) > 0) text += " [" + keys + "]";
  return text;
}

// A workspace of 0 or below uses the plain bar id: bar 500 gives "500", and with workspace 3
// "500_3".
std::string BarLayoutSection(UINT barId, LONG workspace) {
  std::string section = std::to_string(barId);
  if (workspace > 0) section += "_" + std::to_string(workspace);
  return section;
}

// The 1 is appended as text, not added: bar 500 gives "5001".
std::string BarLayoutKey(UINT barId) { return std::to_string(barId) + "1"; }

CUniToolBar::~CUniToolBar() {
  // The control goes first: it draws from the bitmaps until then.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  // FillButtons detached these handles from their CBitmap objects, so the bar owns them; a slot is
  // null where no bitmap was loaded.
  for (HBITMAP& b : m_bitmaps)
    if (b) ::DeleteObject(b);
}

BOOL CUniToolBar::CreateBar(CWnd* parent, UINT barId, UINT resourceId, DWORD style, UINT editorCommand) {
  m_editorCommand = editorCommand;
  if (!CreateEx(parent, TBSTYLE_FLAT | TBSTYLE_ALTDRAG | CCS_ADJUSTABLE, style, CRect(0, 0, 0, 0), barId))
    return FALSE;
  // The Undo and Redo buttons open their step lists from an arrow of their own.
  SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  // FALSE here means the resource gave no buttons; the control itself exists by then.
  return LoadBarLayout(barId, resourceId, GetActiveWorkspaceId());
}

// Empties the bar before it reads the resource, so without a usable resource it returns FALSE and
// leaves no buttons, even when a layout is stored.
BOOL CUniToolBar::LoadBarLayout(UINT barId, UINT resourceId, LONG workspace) {
  for (int n = GetCount(); n > 0; --n) SendMessage(TB_DELETEBUTTON, 0);
  SetSizes(kButtonSize, kImageSize);
  const std::vector<UINT> defaults = ResourceEntries(resourceId);
  if (defaults.empty()) return FALSE;
  if (Table().empty()) BuildButtonTable(nullptr);
  std::string stored;
  {
    ToolbarProfileScope scope;
    char buffer[512] = {};
    GetIniString(BarLayoutSection(barId, workspace).c_str(), BarLayoutKey(barId).c_str(), "", buffer, sizeof buffer);
    stored = buffer;
  }
  std::vector<UINT> commands;
  bool emptyLayout = false;
  if (!stored.empty()) {
    // The count, then that many commands, separated by commas; a missing
    // or unreadable number counts as 0.
    std::vector<long> fields;
    // The limit of 257 is the count plus 256 commands. "3,100,0,200," gives 3, 100, 0, 200 and a 0
    // for the empty end, which the count then leaves out.
    for (size_t at = 0; at <= stored.size() && fields.size() < 257;) {
      const size_t comma = std::min(stored.find(',', at), stored.size());
      const std::string field = stored.substr(at, comma - at);
      char* end = nullptr;
      const long v = std::strtol(field.c_str(), &end, 10);
      fields.push_back(end == field.c_str() || v < 0 || v > 0xFFFF ? 0 : v);
      at = comma + 1;
    }
    const long count = fields[0];
    emptyLayout = count < 1;
    // A count larger than the fields read is made up with separators: "3,100" gives 100, 0, 0.
    for (long i = 1; i <= count && i <= 256; ++i)
      commands.push_back(i < static_cast<long>(fields.size()) ? static_cast<UINT>(fields[static_cast<size_t>(i)]) : 0);
  } else {
    commands = defaults;
  }
  // FillButtons looks the commands up in this list, so it has to be built first.
  RebuildCustomizeList(true);
  FillButtons(commands);
  // A stored count of 0 is a layout of its own: the bar gets a single separator, not the
  // resource's buttons.
  if (emptyLayout && GetCount() == 0) {
    TBBUTTON sep{};
    sep.fsStyle = TBSTYLE_SEP;
    sep.iBitmap = 6;
    sep.iString = -1;
    SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&sep));
  }
  m_bDelayedButtonLayout = TRUE;
  Invalidate();
  return TRUE;
}

void CUniToolBar::FillButtons(const std::vector<UINT>& commands) {
  // TB_ADDBITMAP appends, and deleting buttons leaves the images in place, so this runs once for a
  // bar however often its layout is loaded.
  if (!m_bitmapsAdded) {
    // Every bar holds the images of all four bitmaps, so that any button
    // keeps its picture on any bar.
    for (int r = 0; r < 4; ++r) {
      CBitmap bitmap;
      // Detach keeps the bitmap alive after the CBitmap is gone, since the control goes on drawing
      // from it.
      if (bitmap.LoadMappedBitmap(kToolbarResources[r])) m_bitmaps[r] = static_cast<HBITMAP>(bitmap.Detach());
      // With a null instance the second field is taken as a bitmap handle, not as a resource id.
      TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(m_bitmaps[r])};
      SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(kToolbarImageSlots[r]), reinterpret_cast<LPARAM>(&add));
    }
    m_bitmapsAdded = true;
  }
  for (UINT command : commands) {
    TBBUTTON b{};
    b.iString = -1;
    b.fsState = TBSTATE_ENABLED;
    if (command == 0) {
      b.fsStyle = TBSTYLE_SEP;
      // For a separator iBitmap is the width in pixels, not an image index.
      b.iBitmap = 6;
    } else {
      const TBBUTTON* entry = nullptr;
      // The first match wins, so a command found in two resources gets the picture of the earlier
      // one.
      for (const TBBUTTON& e : m_customize)
        if (!(e.fsStyle & TBSTYLE_SEP) && static_cast<UINT>(e.idCommand) == command) {
          entry = &e;
          break;
        }
      if (!entry) continue;  // a command the program no longer has
      b = *entry;
    }
    SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
  }
}

// Checks the resource before it deletes anything, so a failure leaves the bar as it was. The
// stored layout stays untouched until SaveBarLayout is called.
BOOL CUniToolBar::ResetBar(UINT resourceId) {
  const std::vector<UINT> defaults = ResourceEntries(resourceId);
  if (defaults.empty()) return FALSE;
  for (int n = GetCount(); n > 0; --n) SendMessage(TB_DELETEBUTTON, 0);
  if (Table().empty()) BuildButtonTable(nullptr);
  // No drop-down arrows until the layout is loaded again.
  RebuildCustomizeList(false);
  FillButtons(defaults);
  m_bDelayedButtonLayout = TRUE;
  Invalidate();
  if (CFrameWnd* frame = GetDockingFrame()) frame->RecalcLayout();
  return TRUE;
}

// Keeps the table's order and separators, because TBN_GETBUTTONINFO takes the dialog's index as a
// position in this list. FillButtons copies the style chosen here to the bar.
void CUniToolBar::RebuildCustomizeList(bool dropDowns) {
  m_customize.clear();
  for (const ToolbarButtonEntry& e : Table()) {
    if (m_customize.size() >= 256) break;
    TBBUTTON b{};
    b.iString = -1;
    b.fsState = TBSTATE_ENABLED;
    if (e.command == 0) {
      b.fsStyle = TBSTYLE_SEP;
      b.iBitmap = 6;
    } else {
      b.idCommand = static_cast<int>(e.command);
      b.iBitmap = e.image;
      b.fsStyle = dropDowns && IsDropDownButton(e.command) ? TBSTYLE_DROPDOWN : TBSTYLE_BUTTON;
    }
    m_customize.push_back(b);
  }
}

void CUniToolBar::Customize() {
  if (m_hWnd) SendMessage(TB_CUSTOMIZE, 0, 0);
}

// The dialog is modal, so the base class sees the press only after it has closed.
LRESULT CUniToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A right press opens the customize dialog, then goes on as usual.
  if (message == WM_RBUTTONDOWN) Customize();
  return CToolBar::WindowProc(message, wParam, lParam);
}

BOOL CUniToolBar::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // Only for WM_NOTIFY is lParam a header pointer, so the message is tested before anything is
  // read through it.
  if (message != WM_NOTIFY || !hdr || hdr->hwndFrom != m_hWnd) return FALSE;
  auto* nm = reinterpret_cast<NMTOOLBAR*>(lParam);
  LRESULT result = 0;
  CFrameWnd* frame = GetDockingFrame();
  switch (hdr->code) {
    case TBN_GETBUTTONINFO: {
      // The control asks with a rising index until the result is FALSE, so passing the end of the
      // shorter list ends the enumeration.
      const size_t size = std::min(Table().size(), m_customize.size());
      if (nm->iItem < 0 || static_cast<size_t>(nm->iItem) >= size) break;  // no more
      nm->tbButton = m_customize[static_cast<size_t>(nm->iItem)];
      if (nm->pszText && nm->cchText > 0) {
        const std::string name =
            (nm->tbButton.fsStyle & TBSTYLE_SEP) ? std::string() : ToolbarButtonName(static_cast<UINT>(nm->tbButton.idCommand));
        // cchText counts the closing null too: room for 8 takes 7 characters of the name.
        const size_t n = std::min(name.size(), static_cast<size_t>(nm->cchText - 1));
        std::memcpy(nm->pszText, name.data(), n);
        nm->pszText[n] = '\0';
      }
      result = TRUE;
      break;
    }
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
    case TBN_RESET:
    case TBN_ENDDRAG:
      // For the two queries TRUE permits inserting or deleting at the place asked about; 0 would
      // forbid it.
      result = TRUE;
      break;
    case TBN_BEGINADJUST:
    case TBN_BEGINDRAG:
      break;
    case TBN_TOOLBARCHANGE:
      SetSizes(kButtonSize, kImageSize);
      m_bDelayedButtonLayout = TRUE;
      Invalidate();
      // Added or removed buttons change the bar's length, so the frame has to arrange its bars
      // again.
      if (frame) frame->RecalcLayout();
      break;
    case TBN_ENDADJUST:
      if (frame) frame->RecalcLayout();
      break;
    case TBN_CUSTHELP:
      ::MessageBox(m_hWnd, "Help not implemented!", AfxGetAppName(), MB_OK);
      break;
    case TBN_DROPDOWN: {
      // The list opens at the button's lower left corner.
      POINT at{nm->rcButton.left - 1, nm->rcButton.bottom};
      ::ClientToScreen(m_hWnd, &at);
      // In this notification iItem is the button's command, while in TBN_GETBUTTONINFO it is an
      // index.
      const UINT command = static_cast<UINT>(nm->iItem);
      if (IsStepListButton(command)) {
        // Without an active project no list opens, yet the notification still counts as handled.
        if (ProjektInfo* project = GetActiveProject())
          ShowUndoListMenu(project, command == kRedoCommand ? 1 : 0, at.x, at.y);
      } else if (command == kSaveCommand) {
        RegisterSaveMenu();
        ShowPopupAtScreenPoint("POPUP_SAVE", at.x, at.y, frame ? frame->m_hWnd : nullptr);
      }
      break;
    }
    default:
      return FALSE;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// Writes the count and then the commands, with 0 for a separator: Save, a separator and Undo give
// "3,57603,0,32968,". An empty bar gives "0,", which is not an empty text, so loading it does not
// bring the defaults back.
void CUniToolBar::SaveBarLayout(UINT barId, UINT, LONG workspace) {
  const int n = GetCount();
  std::string value = std::to_string(n) + ",";
  for (int i = 0; i < n; ++i) value += std::to_string(GetItemID(i)) + ",";
  ToolbarProfileScope scope;
  WriteIniString(BarLayoutSection(barId, workspace).c_str(), BarLayoutKey(barId).c_str(), value.c_str());
}

BOOL CUniToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->code == TTN_NEEDTEXT) {
    auto* tip = reinterpret_cast<NMTTDISPINFO*>(lParam);
    UINT command = static_cast<UINT>(hdr->idFrom);
    // With TTF_IDISHWND set, idFrom holds a window handle, and the command is that window's
    // control id.
    if (tip->uFlags & TTF_IDISHWND) command = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)));
    TipBuffer() = ToolbarTipText(command);
    // The tool tip reads the text after this call has returned, so it must not point into a local
    // string; the next tip overwrites it.
    tip->lpszText = TipBuffer().data();
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CToolBar::OnNotify(wParam, lParam, pResult);
}

// The bar starts with nothing but a separator, and SetButtons runs only once the window exists.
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
