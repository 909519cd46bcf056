/*
 * Moves values between a dialog's controls and variables, and checks them. A DDX_ call looks up
 * its control through CDataExchange, which remembers the id and whether it is handled as an edit,
 * and m_bSaveAndValidate then picks the direction. The DDV_ calls take no control id and rely on
 * that memory, so each must directly follow the DDX_ call of its control. A refused value shows a
 * message and ends in Fail, which throws: the calls after it do not run, while variables stored by
 * earlier calls keep their new values.
 */
#include "host/afx/DataExchange.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "host/afx/App.h"
#include "host/afx/Exceptions.h"
#include "host/afx/Resources.h"
#include "host/base/Format.h"

// The id is recorded only once the lookup has succeeded, so a missing control leaves the previous
// one as the last control.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!hWndCtrl) AfxThrowNotSupportedException();
  m_idLastControl = static_cast<UINT>(nIDC);
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWndCtrl = PrepareCtrl(nIDC);
  // Has to come after PrepareCtrl, which clears the flag. It makes Fail select the text and lets
  // DDV_MaxChars limit the typing.
  m_bEditLastControl = TRUE;
  return hWndCtrl;
}

void CDataExchange::Fail() {
  // Id 0 means that no control was prepared yet. The focus moves only when saving, but the
  // exception below is thrown in both directions.
  if (m_bSaveAndValidate && m_idLastControl != 0) {
    HWND last = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    if (last) {
      ::SetFocus(last);
      // The range 0 to -1 selects the whole text, so that typing replaces the refused value.
      if (m_bEditLastControl) ::SendMessage(last, EM_SETSEL, 0, -1);
    }
  }
  // Control leaves by exception, so callers may go on after Fail without a return, as
  // ExchangeSigned does before its assignment.
  AfxThrowUserException();
}

namespace {

CString WindowText(HWND hWnd) {
  // The length excludes the terminator, which is why the read below passes n + 1.
  int n = ::GetWindowTextLength(hWnd);
  CString s;
  ::GetWindowText(hWnd, s.GetBufferSetLength(n), n + 1);
  // GetWindowTextLength may report more than is copied, so the string's length is set again from
  // the terminator.
  s.ReleaseBuffer();
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole number with optional blanks around it and an optional sign.
bool ParseSigned(const CString& text, LONGLONG minVal, LONGLONG maxVal, LONGLONG* out) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success; an old ERANGE would refuse a
  // good number.
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  // No digits were read ("abc", "+"), or the number exceeds 64 bits. In that case strtoll returns
  // the nearest limit, which would pass the range check for LONGLONG.
  if (end == p || errno == ERANGE) return false;
  while (IsBlank(*end)) ++end;
  // Only blanks may follow the digits: "12 " passes, "12x" and "1 2" do not.
  if (*end) return false;
  if (v < minVal || v > maxVal) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const CString& text, ULONGLONG maxVal, ULONGLONG* out) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // strtoull accepts a minus sign and wraps the result, so "-1" would become the largest 64-bit
  // number. The sign is therefore refused before the call.
  if (!*p || *p == '-') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  if (v > maxVal) return false;
  *out = v;
  return true;
}

// Reads what strtod reads, so "1e3" gives 1000 and the decimal point follows the C locale. The
// output is written only on success, which ExchangeReal relies on.
bool ParseReal(const CString& text, double* out) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  *out = v;
  return true;
}

void SetText(HWND hWndCtrl, const std::string& text) { AfxSetWindowText(hWndCtrl, text.c_str()); }

// The range is tested on the 64-bit number before the cast, so limits that fit T keep the cast
// exact. For a short, 40000 is refused instead of turning into -25536.
template <typename T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, LONGLONG minVal, LONGLONG maxVal, UINT nIDPrompt) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    LONGLONG v = 0;
    if (!ParseSigned(WindowText(hWndCtrl), minVal, maxVal, &v)) {
      AfxMessageBox(nIDPrompt);
      // Throws, so the caller's variable keeps its old value when the text is refused.
      pDX->Fail();
    }
    value = static_cast<T>(v);
  } else {
    // The format needs a 64-bit argument whatever T is, hence the cast.
    SetText(hWndCtrl, host::Format("%lld", static_cast<long long>(value)));
  }
}

// Needs no lower limit, because ParseUnsigned refuses a minus sign. The widening for output also
// makes a BYTE print as a number: 65 shows as "65", not as a letter.
template <typename T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, ULONGLONG maxVal, UINT nIDPrompt) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ULONGLONG v = 0;
    if (!ParseUnsigned(WindowText(hWndCtrl), maxVal, &v)) {
      AfxMessageBox(nIDPrompt);
      pDX->Fail();
    }
    value = static_cast<T>(v);
  } else {
    SetText(hWndCtrl, host::Format("%llu", static_cast<unsigned long long>(value)));
  }
}

// Parses straight into the caller's variable, which stays as it was when parsing fails. The digits
// are significant digits, not decimals: with 6 of them, a float 0.1 widened to 0.100000001 shows
// as 0.1.
void ExchangeReal(CDataExchange* pDX, int nIDC, double& value, int digits) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    if (!ParseReal(WindowText(hWndCtrl), &value)) {
      AfxMessageBox(AFX_IDP_PARSE_REAL);
      pDX->Fail();
    }
  } else {
    SetText(hWndCtrl, host::Format("%.*g", digits, value));
  }
}

// The message of a value out of range, with the limits in its text.
[[noreturn]] void FailMinMax(CDataExchange* pDX, const std::string& minText, const std::string& maxText,
                             UINT nIDPrompt) {
  CString prompt;
  // The two limits replace the two placeholders of the prompt's string, lower limit first, so a
  // prompt passed here needs both.
  AfxFormatString2(prompt, nIDPrompt, minText.c_str(), maxText.c_str());
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
  pDX->Fail();
}

// Both limits are allowed values: with 1 to 10, 10 passes and 11 fails. Loading skips the test, so
// a variable already out of range is shown as it is and refused only on saving.
template <typename T>
void CheckSigned(CDataExchange* pDX, T value, T minVal, T maxVal) {
  if (!pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal)
    FailMinMax(pDX, host::Format("%lld", static_cast<long long>(minVal)),
               host::Format("%lld", static_cast<long long>(maxVal)), AFX_IDP_PARSE_INT_RANGE);
}

// Value and limits share the type T, so no signed number is mixed into the comparison; the
// widening serves the message only.
template <typename T>
void CheckUnsigned(CDataExchange* pDX, T value, T minVal, T maxVal) {
  if (!pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal)
    FailMinMax(pDX, host::Format("%llu", static_cast<unsigned long long>(minVal)),
               host::Format("%llu", static_cast<unsigned long long>(maxVal)), AFX_IDP_PARSE_INT_RANGE);
}

// The digits shape only the limits in the message; the comparison uses the full doubles.
void CheckReal(CDataExchange* pDX, double value, double minVal, double maxVal, int digits) {
  if (!pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal)
    FailMinMax(pDX, host::Format("%.*g", digits, minVal), host::Format("%.*g", digits, maxVal),
               AFX_IDP_PARSE_REAL_RANGE);
}

}  // namespace

// 256 is refused with the byte message instead of being stored as 0.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  ExchangeUnsigned(pDX, nIDC, value, 255, AFX_IDP_PARSE_BYTE);
}
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  ExchangeSigned(pDX, nIDC, value, -32768, 32767, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  ExchangeSigned(pDX, nIDC, value, INT32_MIN, INT32_MAX, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  ExchangeUnsigned(pDX, nIDC, value, UINT32_MAX, AFX_IDP_PARSE_UINT);
}
// These limits are the whole 64-bit range, so too large a number is caught by the ERANGE test in
// ParseSigned, not by the comparison.
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) {
  ExchangeSigned(pDX, nIDC, value, INT64_MIN, INT64_MAX, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
  ExchangeUnsigned(pDX, nIDC, value, UINT64_MAX, AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  // The copy starts from the variable, so loading shows it and the cast back returns the same
  // float. When saving fails, the exception comes before the assignment.
  double d = value;
  ExchangeReal(pDX, nIDC, d, FLT_DIG);
  value = static_cast<float>(d);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { ExchangeReal(pDX, nIDC, value, DBL_DIG); }

// Text needs no parsing, so saving accepts whatever was typed; a length limit comes from a
// DDV_MaxChars call after it.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = WindowText(hWndCtrl);
  else
    AfxSetWindowText(hWndCtrl, value);
}

// The buffer must hold nMaxLen characters with the terminator, so the longest text it takes is
// nMaxLen - 1.
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ::GetWindowText(hWndCtrl, value, nMaxLen);
    // GetWindowText cuts silently, so the full length is compared. With nMaxLen 10, 9 characters
    // fit and 10 fail with a message that names 9. The buffer already holds the shortened text by
    // then.
    if (nMaxLen > 0 && ::GetWindowTextLength(hWndCtrl) >= nMaxLen) {
      CString prompt;
      AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, host::Format("%d", nMaxLen - 1).c_str());
      AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
      pDX->Fail();
    }
  } else {
    ::SendMessage(hWndCtrl, EM_LIMITTEXT, static_cast<WPARAM>(nMaxLen > 0 ? nMaxLen - 1 : 0), 0);
    // EM_LIMITTEXT restricts what the user types, not text set by the program, so the value is
    // shown whole.
    AfxSetWindowText(hWndCtrl, value);
  }
}

// The value is the button's own state: 0 unchecked, 1 checked, and 2 for the undetermined state of
// a three-state button.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(hWndCtrl, BM_GETCHECK, 0, 0));
  else
    ::SendMessage(hWndCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  // Stays -1 when the scan finds no checked button.
  if (pDX->m_bSaveAndValidate) value = -1;
  int iButton = 0;
  // The group runs from nIDC to the next control with WS_GROUP.
  do {
    // Other controls inside the group take no index: a radio button, a label and a second radio
    // button give the indexes 0 and 1.
    if (::SendMessage(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessage(hWndCtrl, BM_GETCHECK, 0, 0) != 0) value = iButton;
      } else {
        ::SendMessage(hWndCtrl, BM_SETCHECK, iButton == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      iButton++;
    }
    // The first control usually has WS_GROUP itself, so the style is tested only after moving on.
    // The walk also ends after the dialog's last control.
    hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT);
  } while (hWndCtrl && !(::GetWindowLongPtr(hWndCtrl, GWL_STYLE) & WS_GROUP));
}

namespace {
// Serves list boxes and combo boxes, which differ only in the two messages. A failed length query
// gives an empty string.
CString ItemText(HWND hWndCtrl, UINT lenMsg, UINT textMsg, LRESULT index) {
  CString s;
  LRESULT n = ::SendMessage(hWndCtrl, lenMsg, static_cast<WPARAM>(index), 0);
  if (n < 0) return s;
  ::SendMessage(hWndCtrl, textMsg, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(s.GetBufferSetLength(static_cast<int>(n))));
  // The length message may report more than the item's real length, so the string is measured
  // again.
  s.ReleaseBuffer();
  return s;
}
}  // namespace

// LB_ERR is -1, so no selection is stored as -1, and loading -1 clears the selection again.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(hWndCtrl, LB_GETCURSEL, 0, 0));
  else
    ::SendMessage(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    LRESULT i = ::SendMessage(hWndCtrl, LB_GETCURSEL, 0, 0);
    // Without a selection the value becomes empty; the old text is not kept.
    value = i != LB_ERR ? ItemText(hWndCtrl, LB_GETTEXTLEN, LB_GETTEXT, i) : CString();
  } else {
    // The first item that begins with the text, or none.
    if (::SendMessage(hWndCtrl, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
        LB_ERR)
      ::SendMessage(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Saving is the same for both variants. The second PrepareCtrl inside records the same id
    // again and changes nothing.
    DDX_LBString(pDX, nIDC, value);
  } else {
    // Compares whole items without regard to case, so "Item" does not select "Item 10". The start
    // of -1 searches from the top, and no match clears the selection.
    LRESULT i = ::SendMessage(hWndCtrl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(value.GetString()));
    ::SendMessage(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(i == LB_ERR ? -1 : i), 0);
  }
}

// As with list boxes, -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0));
  else
    ::SendMessage(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  // The kind of combo box is a number in the low two bits (1 simple, 2 drop-down, 3 drop-down
  // list), not separate flags, so it is masked and compared as a whole.
  bool dropList = (::GetWindowLongPtr(hWndCtrl, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
  if (pDX->m_bSaveAndValidate) {
    // A drop-down list has no edit part, so the text comes from the selected item. The other kinds
    // may hold typed text that matches no item, so their window text is read.
    if (dropList) {
      LRESULT i = ::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0);
      value = i != CB_ERR ? ItemText(hWndCtrl, CB_GETLBTEXTLEN, CB_GETLBTEXT, i) : CString();
    } else {
      value = WindowText(hWndCtrl);
    }
  } else {
    // An item that begins with the text, else the text in the edit part.
    if (::SendMessage(hWndCtrl, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
        CB_ERR)
      AfxSetWindowText(hWndCtrl, value);
  }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_CBString(pDX, nIDC, value);
  } else {
    LRESULT i = ::SendMessage(hWndCtrl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(value.GetString()));
    // CB_FINDSTRINGEXACT only searches, so the item is selected in a second step. A text that is
    // not in the list goes to the edit part.
    if (i != CB_ERR)
      ::SendMessage(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    else
      AfxSetWindowText(hWndCtrl, value);
  }
}

// SB_CTL says that the handle is the scroll bar itself, not a window with bars at its edges. The
// system keeps the position inside the bar's range, so the range must be set before loading.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(hWndCtrl, SB_CTL);
  else
    ::SetScrollPos(hWndCtrl, SB_CTL, value, TRUE);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(hWndCtrl, TBM_GETPOS, 0, 0));
  else
    ::SendMessage(hWndCtrl, TBM_SETPOS, TRUE, value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The exchange runs again with every update in either direction, and a second binding must not
  // happen. This return skips PrepareCtrl, so the last control then remains that of the previous
  // DDX_ call.
  if (rControl.m_hWnd) return;  // already bound
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  CheckUnsigned(pDX, value, minVal, maxVal);
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  CheckSigned(pDX, value, minVal, maxVal);
}
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { CheckSigned(pDX, value, minVal, maxVal); }
void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal) {
  CheckSigned(pDX, value, minVal, maxVal);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckUnsigned(pDX, value, minVal, maxVal);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  CheckUnsigned(pDX, value, minVal, maxVal);
}
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
  CheckSigned(pDX, value, minVal, maxVal);
}
// Widening to double is exact, so the result is the same as comparing floats; FLT_DIG keeps the
// limits short in the message.
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
  CheckReal(pDX, value, minVal, maxVal, FLT_DIG);
}
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
  CheckReal(pDX, value, minVal, maxVal, DBL_DIG);
}
// Unlike the other range checks, this one also acts on loading, where it needs the preceding DDX_
// call to know which track bar gets the range.
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  if (!pDX->m_bSaveAndValidate) {
    // Loading sets the track bar's range.
    if (pDX->m_idLastControl)
      ::SendDlgItemMessage(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl), TBM_SETRANGE, FALSE,
                           MAKELPARAM(minVal, maxVal));
    return;
  }
  CheckUnsigned(pDX, value, minVal, maxVal);
}

// nChars itself is allowed: with 5, five characters pass and six fail. When saving a text that
// fits, the second branch runs too and just sets the same limit again. Controls not prepared as
// edits get no limit.
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, host::Format("%d", nChars).c_str());
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
    pDX->Fail();
  } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
    ::SendDlgItemMessage(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl), EM_LIMITTEXT,
                         static_cast<WPARAM>(nChars), 0);
  }
}
