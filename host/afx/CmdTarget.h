// Command targets and message maps. A class with DECLARE_MESSAGE_MAP lists
// the messages, commands and command-UI updates it handles between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; the tables are searched from the
// class to its bases. OnCmdMsg gives a command to a target's own table;
// windows, documents and frames route it further (views first, then their
// document and its template, then frames and last the application).
#pragma once

#include "host/afx/Object.h"
#include "host/base/Types.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

namespace host::afx {
// One call of a handler: the message and, for commands, the id, the code and
// the extra record (CCmdUI* for updates, AFX_NOTIFY* for notifications).
struct MsgCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;
  UINT nCode;
  void* pExtra;
};
// Calls the handler on the target. Window messages return the message's
// result; commands and notifications whether they were handled.
typedef LRESULT (*MsgThunk)(CCmdTarget* target, const MsgCall& call);
}  // namespace host::afx

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // the message; 0xC000 for a registered message
  UINT nCode;     // control notification or WM_NOTIFY code (low word)
  UINT nID;       // command or control id, 0 for window messages
  UINT nLastID;   // the last id of a range
  const UINT* pnRegistered;  // the variable that holds a registered message
  host::afx::MsgThunk pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  host::afx::MsgThunk pmf;
};

struct tagNMHDR;
struct AFX_NOTIFY {
  LRESULT* pResult;
  struct tagNMHDR* pNMHDR;
};

// Command codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  // Looks nID/nCode up in this object's tables and calls the handler; with
  // pHandlerInfo only reports the handler. TRUE when handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  friend class CWnd;
  friend class CWinThread;
};

// The state of a menu item, toolbar button, status pane or control that an
// update handler sets.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     // a menu item (by position m_nIndex)
  CMenu* m_pSubMenu = nullptr;  // its pop-up, when the item opens one
  CWnd* m_pOther = nullptr;     // a window (control bar or control)
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;
  CMenu* m_pParentMenu = nullptr;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  // The handler lets the next target of the route update the item as well.
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Routes the update through pTarget; an item that no handler enabled or
  // disabled is disabled when bDisableIfNoHndler and no command handler
  // exists. TRUE when an update handler took it.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

namespace host::afx {
// Finds the handler of a window message in a class's tables.
const AFX_MSGMAP_ENTRY* FindWindowMessageEntry(const AFX_MSGMAP* map, UINT message);
}  // namespace host::afx

// ---- Declaring and writing message maps -------------------------------------------

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    using ThisClass [[maybe_unused]] = theClass;                                      \
    using TheBaseClass [[maybe_unused]] = baseClass;                                  \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                               \
  {0, 0, 0, 0, nullptr, nullptr}                                                        \
  }                                                                                     \
  ;                                                                                     \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                   \
  }

// The handler call of an entry: p_ is the target as ThisClass, c_ the call.
#define AFX_THUNK(...)                                                          \
  [](CCmdTarget* t_, const host::afx::MsgCall& c_) -> LRESULT {                 \
    ThisClass* p_ = static_cast<ThisClass*>(t_);                                \
    (void)p_;                                                                   \
    (void)c_;                                                                   \
    __VA_ARGS__                                                                 \
  }

#define AFX_WM_ENTRY(msg, ...) {msg, 0, 0, 0, nullptr, AFX_THUNK(__VA_ARGS__)},

// Commands: void f(); BOOL f(UINT id) for the _EX forms (FALSE routes on);
// void f(UINT id) for ranges.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(p_->memberFxn(); return TRUE;)},
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(return p_->memberFxn(c_.nID);)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr, AFX_THUNK(p_->memberFxn(c_.nID); return TRUE;)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr, AFX_THUNK(return p_->memberFxn(c_.nID);)},
// Update handlers: void f(CCmdUI*).
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                   \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr,         \
   AFX_THUNK(p_->memberFxn(static_cast<CCmdUI*>(c_.pExtra)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                     \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), nullptr,     \
   AFX_THUNK(p_->memberFxn(static_cast<CCmdUI*>(c_.pExtra)); return TRUE;)},
// Control notifications in WM_COMMAND: void f(); ranges void f(UINT id).
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(p_->memberFxn(); return TRUE;)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                      \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,    \
   AFX_THUNK(p_->memberFxn(c_.nID); return TRUE;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DBLCLK, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
// WM_NOTIFY: void f(NMHDR*, LRESULT*); BOOL f(UINT id, NMHDR*, LRESULT*)
// for the _EX forms; ranges void f(UINT id, NMHDR*, LRESULT*).
#define AFX_NOTIFY_ARGS static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                   \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,       \
   AFX_THUNK(p_->memberFxn(AFX_NOTIFY_ARGS); return TRUE;)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                     \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,   \
   AFX_THUNK(p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS); return TRUE;)},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,       \
   AFX_THUNK(return p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS);)},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                  \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,   \
   AFX_THUNK(return p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS);)},
// Any message: LRESULT f(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) AFX_WM_ENTRY(message, return p_->memberFxn(c_.wParam, c_.lParam);)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, &(nMessageVariable), AFX_THUNK(return p_->memberFxn(c_.wParam, c_.lParam);)},
// Thread messages of a CWinThread: void f(WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn) \
  AFX_WM_ENTRY(message, p_->memberFxn(c_.wParam, c_.lParam); return 0;)
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, &(nMessageVariable), AFX_THUNK(p_->memberFxn(c_.wParam, c_.lParam); return 0;)},
