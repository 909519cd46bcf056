// CString: the framework's text object. Texts are code page 1252 characters;
// a CString converts to LPCSTR wherever a text pointer is expected, and
// GetBuffer/ReleaseBuffer lend its characters to C functions. Format follows
// the platform's rules ("%ld" is 32 bits); CString arguments of Format stand
// for their text.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

#include "host/base/Types.h"

class CString;

namespace host::afx {
// What a Format argument becomes on its way to the formatter: a CString its
// text, anything else itself.
inline const char* FormatArg(const CString& s);
template <typename T>
inline const T& FormatArg(const T& value) {
  return value;
}
}  // namespace host::afx

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  // A value made with MAKEINTRESOURCE loads that string-table entry.
  CString(LPCSTR psz);
  CString(LPCSTR pch, int nLength);
  CString(const unsigned char* psz);
  CString(char ch, int nRepeat = 1);
  CString(const std::string& s) : s_(s) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCSTR psz);
  CString& operator=(char ch);
  CString& operator=(const unsigned char* psz);

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  template <typename I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
  char operator[](I nIndex) const {
    return GetAt(static_cast<int>(nIndex));
  }
  operator LPCSTR() const { return s_.c_str(); }
  LPCSTR GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }

  CString& operator+=(const CString& s);
  CString& operator+=(LPCSTR psz);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // Ordinal comparison; CompareNoCase compares the upper-case forms.
  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  int Collate(LPCSTR psz) const { return Compare(psz); }
  int CollateNoCase(LPCSTR psz) const { return CompareNoCase(psz); }

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR lpszCharSet) const;
  CString SpanExcluding(LPCSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimLeft();
  void TrimLeft(char chTarget);
  void TrimLeft(LPCSTR lpszTargets);
  void TrimRight();
  void TrimRight(char chTarget);
  void TrimRight(LPCSTR lpszTargets);
  CString& Trim();

  // -1 when not found; nStart is where the search begins.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCSTR lpszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR lpszCharSet) const;

  // Return the number of replacements, removals and the new length.
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
  int Remove(char ch);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR psz);
  int Delete(int nIndex, int nCount = 1);

  template <typename... Args>
  void Format(LPCSTR lpszFormat, const Args&... args) {
    FormatRaw(lpszFormat, host::afx::FormatArg(args)...);
  }
  template <typename... Args>
  void Format(UINT nFormatID, const Args&... args) {
    CString format;
    format.LoadString(nFormatID);
    FormatRaw(format, host::afx::FormatArg(args)...);
  }
  void FormatV(LPCSTR lpszFormat, va_list argList);
  template <typename... Args>
  void AppendFormat(LPCSTR lpszFormat, const Args&... args) {
    CString more;
    more.Format(lpszFormat, args...);
    s_ += more.s_;
  }

  // Loads a string-table entry from the current resource module, then the
  // program, then the framework's own texts; FALSE (and empty) when none has it.
  BOOL LoadString(UINT nID);

  // The characters as a writable buffer of at least nMinBufLength characters
  // plus a terminator, valid until the next change of the string.
  LPSTR GetBuffer(int nMinBufLength);
  LPSTR GetBuffer() { return GetBuffer(0); }
  LPSTR GetBufferSetLength(int nNewLength);
  // -1: the text ends at its first terminator.
  void ReleaseBuffer(int nNewLength = -1);
  void FreeExtra() { s_.shrink_to_fit(); }
  LPSTR LockBuffer() { return GetBuffer(0); }
  void UnlockBuffer() {}

 private:
  void FormatRaw(LPCSTR lpszFormat, ...);
  std::string s_;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

namespace host::afx {
inline const char* FormatArg(const CString& s) { return s; }
}  // namespace host::afx

// The iSubString-th field of a text whose fields are separated by chSep;
// FALSE (and rString empty) when the text has fewer fields.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
// A string-table text with "%1" (and "%2") replaced.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// The same on a format given as text: %1 to %9 take rglpsz[0..nString-1].
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);
