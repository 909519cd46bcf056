// A menu item for command-update tests: it remembers what the update did
// to it.
#pragma once

#include "host/afx/Afx.h"

class ItemState : public CCmdUI {
 public:
  explicit ItemState(UINT id = 1) { m_nID = id; }
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { checked = check; }
  void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
  // Whether an update enabled or disabled it.
  bool touched() const { return m_bEnableChanged != FALSE; }
  bool enabled = true;
  int checked = -1;
};
