// The layout-edit inspector of a skinned control: a modal dialog that shows
// the control's name, kind, address and geometry and, in its preview frame,
// the control's picture (its parent's when it has none) at its own size.
#pragma once

#include "host/afx/Afx.h"
#include "trelvo/skin/Sctrl.h"

enum : int {
  IDD_SCTRL_PROPERTIES = 2125,
  IDC_SCTRL_PREVIEW = 650,
  IDC_SCTRL_NAME = 651,
  IDC_SCTRL_KIND = 652,
  IDC_SCTRL_ID = 653,
  IDC_SCTRL_INDEX = 654,
  IDC_SCTRL_COLUMN = 655,
  IDC_SCTRL_POSITION = 656,
  IDC_SCTRL_PARENT = 657,
  IDC_SCTRL_SIZE = 658,
};

class CSctrlProperties : public CDialog {
 public:
  explicit CSctrlProperties(SctrlControl* control, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  // The picture the preview shows: the control's slot 0, else its parent's.
  static SkinBitmap* PreviewBitmap(const SctrlControl* c);

  SctrlControl* m_control;

 protected:
  DECLARE_MESSAGE_MAP()
};
