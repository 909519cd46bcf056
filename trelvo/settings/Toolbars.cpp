#include "trelvo/settings/Toolbars.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/afx/Resources.h"
#include "host/user/Resources.h"
#include "trelvo/app/Profile.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/settings/Workspaces.h"

IMPLEMENT_DYNAMIC(CUniToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CWorkSpaceToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CTextToolBar, CToolBar)

namespace {

constexpr SIZE kButtonSize{26, 26};
constexpr SIZE kImageSize{19, 20};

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

int BuildButtonTable(CFrameWnd*) {
  std::vector<ToolbarButtonEntry>& table = Table();
  table.clear();
  for (int r = 0; r < 4; ++r) {
    int image = kToolbarFirstImage[r];
    for (UINT command : ResourceEntries(kToolbarResources[r]))
      table.push_back({command, command ? image++ : 0, kToolbarResources[r]});
  }
  return static_cast<int>(table.size());
}

const std::vector<ToolbarButtonEntry>& ToolbarButtonTable() { return Table(); }

std::string ToolbarTipText(UINT command) {
  const char* full = host::afx::FindResourceString(command);
  std::string text = full ? full : "";
  const size_t cut = text.rfind('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  std::string keys;
  if (GetCommandShortcuts(CurrentShortcutTable(), command, &keys) > 0) text += " [" + keys + "]";
  return text;
}

std::string BarLayoutSection(UINT barId, LONG workspace) {
  std::string section = std::to_string(barId);
  if (workspace > 0) section += "_" + std::to_string(workspace);
  return section;
}

std::string BarLayoutKey(UINT barId) { return std::to_string(barId) + "1"; }

CUniToolBar::~CUniToolBar() {
  // The control goes first: it draws from the bitmaps until then.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  for (HBITMAP& b : m_bitmaps)
    if (b) ::DeleteObject(b);
}

BOOL CUniToolBar::CreateBar(CWnd* parent, UINT barId, UINT resourceId, DWORD style, UINT editorCommand) {
  m_editorCommand = editorCommand;
  if (!CreateEx(parent, TBSTYLE_FLAT | TBSTYLE_ALTDRAG | CCS_ADJUSTABLE, style, CRect(0, 0, 0, 0), barId))
    return FALSE;
  return LoadBarLayout(barId, resourceId, GetActiveWorkspaceId());
}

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
    for (long i = 1; i <= count && i <= 256; ++i)
      commands.push_back(i < static_cast<long>(fields.size()) ? static_cast<UINT>(fields[static_cast<size_t>(i)]) : 0);
  } else {
    commands = defaults;
  }
  FillButtons(commands);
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
  if (!m_bitmapsAdded) {
    // Every bar holds the images of all four bitmaps, so that any button
    // keeps its picture on any bar.
    for (int r = 0; r < 4; ++r) {
      CBitmap bitmap;
      if (bitmap.LoadMappedBitmap(kToolbarResources[r])) m_bitmaps[r] = static_cast<HBITMAP>(bitmap.Detach());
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
      b.iBitmap = 6;
    } else {
      const ToolbarButtonEntry* entry = nullptr;
      for (const ToolbarButtonEntry& e : Table())
        if (e.command == command) {
          entry = &e;
          break;
        }
      if (!entry) continue;  // a command the program no longer has
      b.fsStyle = TBSTYLE_BUTTON;
      b.idCommand = static_cast<int>(command);
      b.iBitmap = entry->image;
    }
    SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
  }
}

BOOL CUniToolBar::ResetBar(UINT resourceId) {
  const std::vector<UINT> defaults = ResourceEntries(resourceId);
  if (defaults.empty()) return FALSE;
  for (int n = GetCount(); n > 0; --n) SendMessage(TB_DELETEBUTTON, 0);
  if (Table().empty()) BuildButtonTable(nullptr);
  FillButtons(defaults);
  m_bDelayedButtonLayout = TRUE;
  Invalidate();
  if (CFrameWnd* frame = GetDockingFrame()) frame->RecalcLayout();
  return TRUE;
}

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
    if (tip->uFlags & TTF_IDISHWND) command = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)));
    TipBuffer() = ToolbarTipText(command);
    tip->lpszText = TipBuffer().data();
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CToolBar::OnNotify(wParam, lParam, pResult);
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
